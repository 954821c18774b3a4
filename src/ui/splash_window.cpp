#include "ui/splash_window.h"
#include "shell/folder_listing.h"
#include "shell/path_helpers.h"
#include "shell/settings.h"
#include "ui/accessibility.h"
#include "ui/design.h"
#include "ui/picture_files.h"
#include "ui/window_setup.h"

#include <QDirIterator>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <cmath>

SplashWindow::SplashWindow(shell::AppContext& context) : QWidget(nullptr), context_(context) {
    setObjectName(QStringLiteral("splashWindow"));
    setWindowTitle(QStringLiteral("Form2"));
    // Told apart from the main window by a screen reader, which would call it a filler.
    ui::setAccessibleRole(*this, QAccessible::Window);
    setAccessibleName(QStringLiteral("Ondavell start-up"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    ui::paintWhite(*this);
    resize(ui::twips(4560), ui::twips(3030));
    pictureLabel = new QLabel(this);
    pictureLabel->setObjectName(QStringLiteral("picture"));
    pictureLabel->setGeometry(ui::twipsRect(120, 240, 1215, 855));
    // The band below the picture shows the window's white background.
    pictureLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hideNextTime = new QCheckBox(QStringLiteral("Hide this at next startup"), this);
    hideNextTime->setObjectName(QStringLiteral("hideNextTime"));
    hideNextTime->setFont(ui::windowFont());
    hideNextTime->setGeometry(ui::twipsRect(120, 1200, 4215, 375));
    // A check box fills with its button colour; this one shows the white of the window.
    hideNextTime->setBackgroundRole(QPalette::Window);
    ui::paintWhite(*hideNextTime);
    const auto line = [this] {
        auto* made = new QFrame(this);
        made->setFrameShape(QFrame::NoFrame);
        made->setAutoFillBackground(true);
        QPalette colours = made->palette();
        colours.setColor(QPalette::Window, Qt::black);
        made->setPalette(colours);
        return made;
    };
    leftLine = line();
    topLine = line();
    rightLine = line();
    bottomLine = line();
    connect(hideNextTime, &QCheckBox::clicked, this, &SplashWindow::hideNextTimeClicked);
    // The clock is polled by a timer, so the pause neither spins nor holds the windows.
    pausePoll_.setInterval(10);
    connect(&pausePoll_, &QTimer::timeout, this, &SplashWindow::pausePassed);
}

double showAgainNumber(const QString& stored) {
    bool isNumber = false;
    const double value = stored.trimmed().toDouble(&isNumber);
    return isNumber && std::isfinite(value) ? value : 0.0;
}

bool SplashWindow::switchedOff() {
    const QString stored =
        shell::readSetting(context_.platform.settings, shell::kKeyShowAgain, QStringLiteral("0"));
    return showAgainNumber(stored) != 0.0;
}

QString SplashWindow::firstPicturePath() const {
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

void SplashWindow::showForPause(std::function<void()> done) {
    const QString path = switchedOff() ? QString() : firstPicturePath();
    const QImage image =
        path.isEmpty() || !shell::fileExists(path) ? QImage() : ui::readPictureFile(path);
    if (image.isNull()) { // switched off, or no picture: start without the splash
        done();
        return;
    }
    setWindowTitle(QStringLiteral("Ondavell"));
    layOut(QPixmap::fromImage(fittingPicture(image)));
    // Centred before showing too, so the window system places it there from the start
    // and a late report of its first position cannot undo the centring.
    ui::centreWindow(*this);
    show();
    ui::centreWindow(*this);
    // The check box takes the keyboard at once: Space ticks it while the splash shows.
    activateWindow();
    hideNextTime->setFocus(Qt::ActiveWindowFocusReason);
    pause(context_.shortSplashPause ? 0.4 : 4, [this, done = std::move(done)] {
        hide();
        done();
    });
}

// A picture too large for the screen with the band below it (large scaling on a small
// screen) is shown smaller, keeping its shape; any other keeps its size.
QImage SplashWindow::fittingPicture(const QImage& image) const {
    const QSize room = ui::roomOnScreen(*this) - QSize(0, ui::twips(300));
    if (room.isEmpty() || (image.width() <= room.width() && image.height() <= room.height()))
        return image;
    return image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void SplashWindow::layOut(const QPixmap& picture) {
    // The picture keeps its pixel size (its twips at the logical DPI); the band below it and
    // the gaps are fixed lengths in twips.
    const int w = picture.width();
    const int h = picture.height();
    const int fullHeight = h + ui::twips(300);
    pictureLabel->setPixmap(picture);
    pictureLabel->setGeometry(0, 0, w, fullHeight);
    setFixedSize(w, fullHeight);
    hideNextTime->move(ui::twips(120), fullHeight - hideNextTime->height() - ui::twips(20));
    // One-pixel frame lines along the four edges; longer lines are cut off by the window.
    const int thickness = 1;
    leftLine->setGeometry(0, 0, thickness, fullHeight);
    topLine->setGeometry(0, 0, w, thickness);
    rightLine->setGeometry(w - ui::twips(10), 0, thickness, fullHeight);
    bottomLine->setGeometry(0, fullHeight - ui::twips(10), w, thickness);
    for (QFrame* frameLine : {leftLine, topLine, rightLine, bottomLine})
        frameLine->raise();
}

void SplashWindow::pause(double seconds, std::function<void()> done) {
    pauseWanted_ = static_cast<qint64>(std::llround(seconds * 1000.0));
    pauseElapsed_ = 0;
    pauseLastRead_ = context_.platform.clock.monotonicMs();
    pauseDone_ = std::move(done);
    if (pauseWanted_ <= 0 || context_.lifetime.ending())
        QTimer::singleShot(0, this, [this] { std::exchange(pauseDone_, {})(); });
    else
        pausePoll_.start();
}

void SplashWindow::pausePassed() {
    // Only forward steps count, so a clock that ever steps back cannot stretch the pause.
    const qint64 now = context_.platform.clock.monotonicMs();
    pauseElapsed_ += std::max<qint64>(0, now - pauseLastRead_);
    pauseLastRead_ = now;
    if (pauseElapsed_ < pauseWanted_ && !context_.lifetime.ending())
        return;
    pausePoll_.stop();
    std::exchange(pauseDone_, {})();
}

void SplashWindow::hideNextTimeClicked() {
    shell::saveSetting(context_.platform.settings, shell::kKeyShowAgain,
                       hideNextTime->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}
