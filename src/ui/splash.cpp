#include "ui/splash.h"
#include "shell/folder_listing.h"
#include "shell/path_helpers.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "ui/design.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <cmath>

Splash::Splash(shell::AppContext& context) : QWidget(nullptr), context_(context) {
    setObjectName(QStringLiteral("Splash"));
    setWindowTitle(QStringLiteral("Form2"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    ui::paintWhite(*this);
    resize(ui::twips(4560), ui::twips(3030));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(ui::twipsRect(120, 240, 1215, 855));
    // The band below the picture shows the window's white background.
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Check1 = new QCheckBox(QStringLiteral("Hide this at next startup"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setFont(ui::windowFont());
    Check1->setGeometry(ui::twipsRect(120, 1200, 4215, 375));
    // A check box fills with its button colour; this one shows the white of the window.
    Check1->setBackgroundRole(QPalette::Window);
    ui::paintWhite(*Check1);
    const auto line = [this] {
        auto* made = new QFrame(this);
        made->setFrameShape(QFrame::NoFrame);
        made->setAutoFillBackground(true);
        QPalette colours = made->palette();
        colours.setColor(QPalette::Window, Qt::black);
        made->setPalette(colours);
        return made;
    };
    Line1 = line();
    Line2 = line();
    Line3 = line();
    Line4 = line();
    connect(Check1, &QCheckBox::clicked, this, &Splash::Check1_Click);
}

double showAgainNumber(const QString& stored) {
    bool isNumber = false;
    const double value = stored.trimmed().toDouble(&isNumber);
    return isNumber && std::isfinite(value) ? value : 0.0;
}

bool Splash::switchedOff() {
    const QString stored =
        shell::GetSetting(context_.platform.settings, shell::kKeyShowAgain, QStringLiteral("0"));
    return showAgainNumber(stored) != 0.0;
}

QString Splash::firstPicturePath() const {
    // Regular files only (links to them count), no hidden ones, first by name.
    const QString folder = context_.appFolder + QStringLiteral("/Splash/");
    const auto entries = shell::readFolder(folder);
    if (!entries)
        return {};
    QStringList names;
    for (const shell::FolderEntry& entry : *entries)
        if (entry.kind == shell::EntryKind::RegularFile && !entry.name.startsWith(QLatin1Char('.')))
            names << entry.name;
    if (names.isEmpty())
        return {};
    shell::sortByName(names);
    return folder + names.first();
}

void Splash::SplashShow() {
    if (switchedOff())
        return;
    const QString path = firstPicturePath();
    if (path.isEmpty() || !shell::FileExists(path))
        return;
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return; // not a picture: start without the splash
    setWindowTitle(QStringLiteral("Ondavell"));
    layOut(QPixmap::fromImage(image));
    // Centred before showing too, so the window system places it there from the start
    // and a late report of its first position cannot undo the centring.
    shell::CenterForm(*this);
    show();
    shell::CenterForm(*this);
    Pause(context_.shortSplashPause ? 0.4 : 4);
    hide();
}

void Splash::layOut(const QPixmap& picture) {
    // The picture keeps its pixel size (its twips at the logical DPI); the band below it and
    // the gaps are fixed lengths in twips.
    const int w = picture.width();
    const int h = picture.height();
    const int fullHeight = h + ui::twips(300);
    Image1->setPixmap(picture);
    Image1->setGeometry(0, 0, w, fullHeight);
    setFixedSize(w, fullHeight);
    Check1->move(ui::twips(120), fullHeight - Check1->height() - ui::twips(20));
    // One-pixel frame lines along the four edges; longer lines are cut off by the window.
    const int thickness = 1;
    Line1->setGeometry(0, 0, thickness, fullHeight);
    Line2->setGeometry(0, 0, w, thickness);
    Line3->setGeometry(w - ui::twips(10), 0, thickness, fullHeight);
    Line4->setGeometry(0, fullHeight - ui::twips(10), w, thickness);
    for (QFrame* frameLine : {Line1, Line2, Line3, Line4})
        frameLine->raise();
}

void Splash::Pause(double seconds) {
    platform::Clock& clock = context_.platform.clock;
    const auto wanted = static_cast<qint64>(std::llround(seconds * 1000.0));
    // Only forward steps count, so a clock that ever steps back cannot stretch the pause.
    qint64 elapsed = 0;
    qint64 last = clock.monotonicMs();
    // Wakes the event wait below regularly so the clock is polled without spinning.
    QTimer poll;
    poll.start(10);
    while (elapsed < wanted && !context_.lifetime.ending()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const qint64 now = clock.monotonicMs();
        elapsed += std::max<qint64>(0, now - last);
        last = now;
    }
}

void Splash::Check1_Click() {
    shell::SaveSetting(context_.platform.settings, shell::kKeyShowAgain,
                       Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}
