// Starting the program: one running copy per user takes the files later starts name
// (real processes of the built program), and the display platform never leaves a
// Wayland session without a plugin that works.

#include "platform/display_platform.h"
#include "shell/hand_over.h"
#include "shell/single_instance.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using shell::SingleInstance;

const QString kProgram = testenv::builtAppFolder() + QStringLiteral("/ondavell");

// A private runtime folder, as a session makes it.
QString runtimeFolder() {
    const QString folder = testenv::freshFolder(QStringLiteral("runtime"));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

// The program's environment with `runtime` as its runtime folder, on the offscreen
// platform (and `config` as its settings folder, when given).
QProcessEnvironment programEnvironment(const QString& runtime, const QString& config = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (!config.isEmpty())
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ONDAVELL_SHORT_SPLASH"), QStringLiteral("1"));
    return environment;
}

// The built program, started from `workingFolder` in `environment`; its standard error
// is kept for the test to read.
std::unique_ptr<QProcess> startProgramIn(const QProcessEnvironment& environment,
                                         const QString& workingFolder,
                                         const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(workingFolder);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(kProgram, arguments);
    return process;
}

std::unique_ptr<QProcess> startProgram(const QString& runtime, const QString& workingFolder,
                                       const QStringList& arguments, const QString& config = {}) {
    return startProgramIn(programEnvironment(runtime, config), workingFolder, arguments);
}

bool endedCleanly(QProcess& process) {
    return testenv::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30s) &&
           process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Leaves a socket file behind as a copy killed while listening does.
void leaveDeadSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo(path).exists());
}

} // namespace

TEST(SingleInstance, LaterStartsHandTheirPathsAndTheirLaunchToTheRunningCopyAndEnd) {
    const QString runtime = runtimeFolder();
    SingleInstance running(runtime);
    // A copy that died left its socket: the next copy takes the name over.
    leaveDeadSocket(running.socketPath());
    ASSERT_EQ(running.start({}), SingleInstance::Role::Running);
    QSignalSpy arrived(&running, &SingleInstance::requestArrived);

    // The launcher's startup id and activation token go with the files, so that the
    // running copy can end the launch's busy pointer and come to the front.
    const QString elsewhere = testenv::freshFolder(QStringLiteral("elsewhere"));
    QProcessEnvironment environment = programEnvironment(runtime);
    environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("files-42_TIME777"));
    environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-9"));
    auto later =
        startProgramIn(environment, elsewhere,
                       {QStringLiteral("one.flac"), QStringLiteral("sub/../two words.flac"),
                        QStringLiteral("file:///music/three%20%23.flac"),
                        QStringLiteral("file://otherhost/music/four.flac")});
    ASSERT_TRUE(testenv::waitUntil([&] { return arrived.count() == 1; }, 30s));
    EXPECT_TRUE(endedCleanly(*later));
    const auto request = arrived.at(0).at(0).value<shell::OpenRequest>();
    // Another machine's file names nothing here.
    EXPECT_EQ(request.paths, (QStringList{elsewhere + QStringLiteral("/one.flac"),
                                          elsewhere + QStringLiteral("/two words.flac"),
                                          QStringLiteral("/music/three #.flac")}));
    EXPECT_TRUE(later->readAllStandardError().contains(
        "'file://otherhost/music/four.flac' is not a file of this machine; not added"));
    EXPECT_EQ(request.launch.startupId, "files-42_TIME777");
    EXPECT_EQ(request.launch.activationToken, "token-9");

    // Nobody else may use the name: the socket lies in the private folder, and a folder
    // others can enter serves no hand-over at all.
    EXPECT_EQ(QFileInfo(runtime).permissions() &
                  (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup),
              0);
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    EXPECT_EQ(shell::privateRuntimeFolder(), runtime);
    QFile::setPermissions(runtime, QFile::permissions(runtime) | QFile::ExeOther);
    EXPECT_EQ(shell::privateRuntimeFolder(), QString());
    QFile::link(runtime, runtime + QStringLiteral("-link"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime + QStringLiteral("-link")));
    EXPECT_EQ(shell::privateRuntimeFolder(), QString());
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(shell::privateRuntimeFolder(), QString());
    qputenv("XDG_RUNTIME_DIR", before);
    EXPECT_EQ(SingleInstance(QString()).start({QStringLiteral("/a.flac")}),
              SingleInstance::Role::Alone);
}

TEST(SingleInstance, StartsThatRaceLeaveOneRunningCopy) {
    const QString runtime = runtimeFolder();
    const QString here = testenv::freshFolder(QStringLiteral("here"));
    std::vector<std::unique_ptr<QProcess>> starts;
    for (const char* name : {"a.flac", "b.flac", "c.flac"})
        starts.push_back(startProgram(runtime, here, {QLatin1String(name)}));

    // All but one hand their paths over and end; the one left keeps running.
    const auto running = [&] {
        return std::count_if(starts.begin(), starts.end(), [](const auto& process) {
            return process->state() != QProcess::NotRunning;
        });
    };
    ASSERT_TRUE(testenv::waitUntil([&] { return running() == 1; }, 60s));
    for (const auto& process : starts) {
        if (process->state() == QProcess::NotRunning) {
            EXPECT_EQ(process->exitCode(), 0);
        }
    }

    // A start without paths opens a window of its own, as before: its main window, once
    // loaded, stores the bitrate it shows in its settings.
    const QString config = testenv::freshFolder(QStringLiteral("config"));
    auto plain = startProgram(runtime, here, {}, config);
    EXPECT_TRUE(testenv::waitUntil(
        [&] {
            QFile settings(config + QStringLiteral("/Brastovel.ini"));
            return settings.open(QIODevice::ReadOnly) && settings.readAll().contains("kbps=");
        },
        60s));
    EXPECT_EQ(plain->state(), QProcess::Running);
    for (const auto& process : starts)
        process->kill();
    plain->kill();
    plain->waitForFinished();

    // Once the running copy is gone, the next start runs itself.
    for (const auto& process : starts)
        process->waitForFinished();
    SingleInstance next(runtime);
    EXPECT_EQ(next.start({QStringLiteral("/d.flac")}, {}, 5s), SingleInstance::Role::Running);
}

TEST(DisplayPlatform, WithoutADisplayAStartHandsItsFilesOverOrSaysSoInOneLine) {
    const QString runtime = runtimeFolder();
    const QString here = testenv::freshFolder(QStringLiteral("here"));
    // No display at all (a terminal over ssh); an X display that no server answers; a
    // Wayland session's display (without Qt's Wayland plugin or a compositor, and no X).
    QList<QProcessEnvironment> displayless;
    for (const auto& [display, wayland] :
         {std::pair{"", ""}, std::pair{":9997", ""}, std::pair{"", "wayland-97"}}) {
        QProcessEnvironment environment = programEnvironment(runtime);
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QLatin1String(name));
        if (*display)
            environment.insert(QStringLiteral("DISPLAY"), QLatin1String(display));
        if (*wayland) {
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QLatin1String(wayland));
            environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        }
        displayless << environment;
    }
    const auto finished = [](QProcess& process) {
        return testenv::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30s) &&
               process.exitStatus() == QProcess::NormalExit;
    };
    // Each says which display it could not open, if one was set.
    const QList<QByteArray> lines{"no display: set DISPLAY or WAYLAND_DISPLAY\n",
                                  "cannot open display :9997\n",
                                  "cannot open display wayland-97\n"};
    for (qsizetype i = 0; i < displayless.size(); ++i) {
        auto alone = startProgramIn(displayless[i], here, {QStringLiteral("a.flac")});
        ASSERT_TRUE(finished(*alone));
        EXPECT_EQ(alone->exitCode(), 1);
        EXPECT_EQ(alone->readAllStandardError(), lines[i]);
    }

    // With a running copy, the files go to it and the start ends well.
    SingleInstance running(runtime);
    ASSERT_EQ(running.start({}), SingleInstance::Role::Running);
    QSignalSpy arrived(&running, &SingleInstance::requestArrived);
    for (const QProcessEnvironment& environment : displayless) {
        auto start = startProgramIn(environment, here, {QStringLiteral("b.flac")});
        ASSERT_TRUE(testenv::waitUntil([&] { return arrived.count() == 1; }, 30s));
        EXPECT_TRUE(finished(*start));
        EXPECT_EQ(start->exitCode(), 0);
        EXPECT_EQ(arrived.takeFirst().at(0).value<shell::OpenRequest>().paths,
                  QStringList{here + QStringLiteral("/b.flac")});
    }
}

TEST(RunningCopy, ComesToTheFrontWithTheLaunchsOwnTimeOrToken) {
    using shell::LaunchToken;
    // X11: the time of the click that launched, which a focus-guarding window manager
    // weighs against the user's later clicks elsewhere.
    EXPECT_EQ((LaunchToken{"files-42_TIME777", {}}.x11Time()), 777u);
    EXPECT_EQ((LaunchToken{"pcmanfm-qt-1234-host-open_TIME4294967295", {}}.x11Time()), 4294967295u);
    EXPECT_EQ((LaunchToken{"wayland-token-a1b2", {}}.x11Time()), 0u);
    EXPECT_EQ((LaunchToken{"odd_TIMEsoon", {}}.x11Time()), 0u);
    EXPECT_EQ(LaunchToken{}.x11Time(), 0u);
    // Wayland: the token under its own name, else the one gtk-launch passes as the
    // startup id.
    EXPECT_EQ((LaunchToken{"from-gtk-launch", "token-9"}.waylandToken()), "token-9");
    EXPECT_EQ((LaunchToken{"from-gtk-launch", {}}.waylandToken()), "from-gtk-launch");
    EXPECT_TRUE(LaunchToken{}.waylandToken().isEmpty());
}

TEST(DisplayPlatform, WaylandAlwaysFallsBackToX11) {
    using platform::displayPlatformChoice;
    // A session that names Wayland, or runs one, gets Wayland with XWayland behind it.
    EXPECT_EQ(displayPlatformChoice("wayland", "wayland", true), "wayland;xcb");
    EXPECT_EQ(displayPlatformChoice("wayland-egl", "", false), "wayland-egl;xcb");
    EXPECT_EQ(displayPlatformChoice("", "wayland", true), "wayland;xcb");
    // What needs no fallback is left as it is.
    EXPECT_EQ(displayPlatformChoice("wayland;xcb", "wayland", true), "wayland;xcb");
    EXPECT_EQ(displayPlatformChoice("xcb", "wayland", true), "xcb");
    EXPECT_EQ(displayPlatformChoice("offscreen", "", false), "offscreen");
    EXPECT_EQ(displayPlatformChoice("", "x11", false), "");
    EXPECT_EQ(displayPlatformChoice("", "wayland", false), "");
}
