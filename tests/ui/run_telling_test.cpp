// What a run tells beyond its progress bar, on the real windows: a screen reader hears
// each file's turn (never the busy caption), the outcome as the results open, the
// player's position in seconds and files handed over meanwhile; the desktop hears how a
// run went that ended out of sight.

#include "convert/main_window_case.h"
#include "platform/qt_notifications.h"
#include "ui/accessibility.h"
#include "ui/main_window.h"
#include "ui/media_player.h"
#include "ui/results_window.h"
#include "ui/splash_window.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace convertfixtures;

namespace {

// What a screen reader hears from the windows' announcers: each notification as it shows
// anew (which is what the screen reader speaks), with what it says and when; and the
// progress bar's description each time the bar is painted (as its caption changes).
class Listening : public QObject {
  public:
    struct Spoken {
        QString text;
        qint64 atMs;
    };

    explicit Listening(const QList<QWidget*>& windows, QWidget* progressBar)
        : progressBar_(progressBar) {
        for (QWidget* window : windows)
            for (auto* announcer : window->findChildren<ui::Announcer*>())
                announcer->installEventFilter(this);
        progressBar->installEventFilter(this);
        clock_.start();
    }
    QStringList texts() const {
        QStringList all;
        for (const Spoken& said : spoken)
            all << said.text;
        return all;
    }

    std::vector<Spoken> spoken;
    QStringList descriptions;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == progressBar_ && event->type() == QEvent::Paint)
            descriptions << progressBar_->accessibleDescription();
        if (event->type() == QEvent::Show && watched != progressBar_) {
            QAccessibleInterface* face =
                QAccessible::queryAccessibleInterface(static_cast<QWidget*>(watched));
            EXPECT_EQ(face->role(), QAccessible::Notification);
            spoken.push_back({face->text(QAccessible::Name), clock_.elapsed()});
        }
        return false;
    }

  private:
    QWidget* progressBar_;
    QElapsedTimer clock_;
};

QAccessibleInterface* face(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

struct RunTelling : MainWindowCase {
    QString flac(const QString& name, const QString& folder = {}) {
        const QString path = (folder.isEmpty() ? sources : folder) + QLatin1Char('/') + name;
        EXPECT_TRUE(testenv::makeFlac(path, 1.0));
        return path;
    }
    // A file in the list that converts to nothing.
    QString broken() {
        const QString path = sources + QStringLiteral("/broken.flac");
        testenv::writeFile(path, "not audio at all\n");
        return path;
    }
    void convert() {
        form.startConverting();
        EXPECT_TRUE(
            testenv::waitUntil([this] { return !form.converting(); }, std::chrono::minutes(5)));
    }
};

} // namespace

TEST_F(RunTelling, AScreenReaderHearsEachFileItsOutcomeAndThePositionInSeconds) {
    Listening listening({&form, &form.resultsWindow()}, form.progressBar);
    form.show();
    EXPECT_EQ(face(&form)->role(), QAccessible::Window);
    EXPECT_EQ(face(&form)->text(QAccessible::Name), QStringLiteral("Ondavell"));
    EXPECT_EQ(face(&form.resultsWindow())->role(), QAccessible::Dialog);
    EXPECT_EQ(face(&form.resultsWindow())->text(QAccessible::Name),
              QStringLiteral("Ondavell results"));
    SplashWindow splash(app.context);
    EXPECT_EQ(face(&splash)->role(), QAccessible::Window);
    EXPECT_EQ(face(&splash)->text(QAccessible::Name), QStringLiteral("Ondavell start-up"));

    form.sourceList->appendRow(flac(QStringLiteral("a.flac")));
    form.sourceList->appendRow(broken());
    form.sourceList->appendRow(flac(QStringLiteral("c.flac")));
    form.sourceList->appendRow(flac(QStringLiteral("d.flac")));
    convert();

    // The first file is told at once; later ones no sooner than a second after the last
    // told, in list order, each once.
    const QStringList spoken = listening.texts();
    ASSERT_FALSE(spoken.isEmpty());
    EXPECT_EQ(spoken.first(), QStringLiteral("Converting file 1 of 4: a.flac"));
    const QRegularExpression turn(QStringLiteral("^Converting file (\\d) of 4: [a-d]\\w*\\.flac$"));
    int lastPosition = 0;
    for (size_t i = 0; i < listening.spoken.size(); ++i) {
        const auto match = turn.match(listening.spoken[i].text);
        ASSERT_TRUE(match.hasMatch()) << listening.spoken[i].text.toStdString();
        EXPECT_GT(match.captured(1).toInt(), lastPosition);
        lastPosition = match.captured(1).toInt();
        if (i > 0) {
            EXPECT_GE(listening.spoken[i].atMs - listening.spoken[i - 1].atMs,
                      ui::Announcer::kLeastGapMs - 50);
        }
    }
    // The busy caption counts ten times a second: never told.
    for (const QString& text : spoken + listening.descriptions)
        EXPECT_FALSE(text.contains(QStringLiteral("Please wait"))) << text.toStdString();
    EXPECT_TRUE(listening.descriptions.contains(QStringLiteral("Converting file 1 of 4: a.flac")));

    // The results window opens telling how the run went.
    ResultsWindow& results = form.resultsWindow();
    ASSERT_TRUE(results.isVisible());
    EXPECT_EQ(face(&results)->text(QAccessible::Description),
              QStringLiteral("Converted 3 of 4 files, 1 failed"));

    // The player's position is read in seconds, and set in seconds.
    EXPECT_TRUE(qobject_cast<ui::MillisecondSlider*>(
        results.player->findChild<QSlider*>(QStringLiteral("position"))));
    // While the file plays the handle moves, and the reader is not told each second.
    ui::MillisecondSlider position(Qt::Horizontal, nullptr);
    position.setRange(0, 185'000);
    position.setPageStep(5'000);
    QAccessibleValueInterface* value = face(&position)->valueInterface();
    ASSERT_TRUE(value);
    for (int playedMs = 0; playedMs < 20'000; playedMs += 250)
        position.setValue(playedMs);
    EXPECT_EQ(value->currentValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 185);
    EXPECT_EQ(value->minimumStepSize().toInt(), 1);
    // The user's own move is told, from where the handle stood.
    QTest::keyClick(&position, Qt::Key_PageUp);
    EXPECT_EQ(position.value(), 24'750);
    EXPECT_EQ(value->currentValue().toInt(), 24);
    EXPECT_EQ(face(&position)->text(QAccessible::Value), QStringLiteral("0:24 of 3:05"));
    position.setValue(61'000);
    QFocusEvent focusCame(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&position, &focusCame);
    EXPECT_EQ(value->currentValue().toInt(), 61);
    value->setCurrentValue(42);
    EXPECT_EQ(position.value(), 42'000);
    EXPECT_EQ(value->currentValue().toInt(), 42);
}

TEST_F(RunTelling, FilesHandedOverWhileTheResultsShowAreToldThereAndSpoken) {
    Listening listening({&form, &form.resultsWindow()}, form.progressBar);
    form.show();
    form.sourceList->appendRow(flac(QStringLiteral("a.flac")));
    convert();
    ResultsWindow& results = form.resultsWindow();
    ASSERT_TRUE(results.isVisible());
    EXPECT_TRUE(results.notice().isEmpty());

    // Another start hands over a file and a folder of two while the list is out of sight.
    const QString folder = testenv::freshFolder(QStringLiteral("handed"));
    flac(QStringLiteral("x.flac"), folder);
    flac(QStringLiteral("y.flac"), folder);
    form.addDropped({flac(QStringLiteral("b.flac")), folder});
    const QString told = QStringLiteral("3 files were added to the list: \"< Back\" shows them.");
    ASSERT_TRUE(testenv::waitUntil([&] { return !results.notice().isEmpty(); }));
    EXPECT_EQ(results.notice(), told);
    ASSERT_TRUE(testenv::waitUntil([&] { return listening.texts().contains(told); }));
    EXPECT_EQ(form.sourceList->rowCount(), 4);

    // A later hand-over counts on from there: the note tells all that came.
    form.addDropped({flac(QStringLiteral("c.flac"))});
    const QString toldAgain =
        QStringLiteral("4 files were added to the list: \"< Back\" shows them.");
    ASSERT_TRUE(testenv::waitUntil([&] { return results.notice() == toldAgain; }));

    // Back on the list the word has done its work; a drop on the shown list tells nothing.
    results.goBack();
    EXPECT_TRUE(results.notice().isEmpty());
    form.addDropped({flac(QStringLiteral("e.flac"))});
    ASSERT_TRUE(testenv::waitUntil([&] { return form.sourceList->rowCount() == 6; }));
    ASSERT_TRUE(testenv::waitUntil([&] { return !form.adding(); }));
    EXPECT_EQ(listening.texts().count(told), 1);
    EXPECT_TRUE(results.notice().isEmpty());
}

namespace {

// The desktop's notification service, standing in on a bus of the test's own.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    struct Call {
        QString app, icon, summary, body;
        QVariantMap hints;
        int timeout;
    };
    std::vector<Call> calls;

  public slots:
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int timeout) {
        calls.push_back({app, icon, summary, body, hints, timeout});
        return uint(calls.size());
    }
};

// A session bus of the test's own that activates no services.
class PrivateBus {
  public:
    PrivateBus() {
        const QString config = testenv::freshFolder(QStringLiteral("bus")) + "/bus.conf";
        testenv::writeFile(config, "<busconfig><type>session</type>"
                                   "<listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                                   "<policy context=\"default\">"
                                   "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                   "</policy></busconfig>\n");
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                       QStringLiteral("--config-file=") + config});
        if (daemon_.waitForStarted())
            testenv::waitUntil([this] { return daemon_.canReadLine(); });
        address = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    QString address;

  private:
    QProcess daemon_;
};

} // namespace

TEST_F(RunTelling, ARunEndingOutOfSightIsToldByTheDesktopWhenItListens) {
    // In front, the window itself tells.
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.sourceList->appendRow(flac(QStringLiteral("a.flac")));
    convert();
    EXPECT_TRUE(app.notifications.shown.empty());

    // With no window of the program in front, the desktop is told.
    form.resultsWindow().goBack();
    form.hide();
    form.sourceList->appendRow(broken());
    convert();
    ASSERT_EQ(app.notifications.shown.size(), 1u);
    EXPECT_EQ(app.notifications.shown[0].summary, QStringLiteral("Conversion finished"));
    EXPECT_EQ(app.notifications.shown[0].body, QStringLiteral("Converted 1 of 2 files, 1 failed"));

    // Over D-Bus: nothing happens while no service listens; once one does, it hears the
    // program's name, icon and the summary.
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    QDBusConnection programSide =
        QDBusConnection::connectToBus(bus.address, QStringLiteral("program"));
    platform::QtDBusNotifications notifications(programSide);
    notifications.notify(QStringLiteral("Conversion finished"), QStringLiteral("before"));
    // A call on the same connection comes back only after the bus has dealt with the first.
    ASSERT_FALSE(programSide.interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.Notifications")));
    QDBusConnection serviceSide =
        QDBusConnection::connectToBus(bus.address, QStringLiteral("desk"));
    FakeNotificationService service;
    ASSERT_TRUE(serviceSide.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                           &service, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceSide.registerService(QStringLiteral("org.freedesktop.Notifications")));
    notifications.notify(QStringLiteral("Conversion finished"),
                         QStringLiteral("Converted 4 of 5 files, 1 failed"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !service.calls.empty(); }));
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0].app, QStringLiteral("Ondavell"));
    EXPECT_EQ(service.calls[0].icon, QStringLiteral("ondavell"));
    EXPECT_EQ(service.calls[0].summary, QStringLiteral("Conversion finished"));
    EXPECT_EQ(service.calls[0].body, QStringLiteral("Converted 4 of 5 files, 1 failed"));
    EXPECT_EQ(service.calls[0].hints.value(QStringLiteral("desktop-entry")),
              QStringLiteral("ondavell"));
    serviceSide.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("desk"));
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
}

#include "run_telling_test.moc"
