// The running copy under a hostile client of the same user: floods of silent
// connections with few descriptors left, a request far too big, names no other door
// lets in, and a sender that gives up while the running copy is busy.

#include "shell/hand_over.h"
#include "shell/named_paths.h"
#include "shell/single_instance.h"
#include "support/test_env.h"

#include <QFile>
#include <QSignalSpy>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <functional>
#include <future>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using shell::SingleInstance;
using Clock = std::chrono::steady_clock;

// A request as a start would send it, its names given as raw bytes.
QByteArray rawRequest(const QList<QByteArray>& names, quint32 declaredSize = 0) {
    QByteArray payload("\0\0", 2);
    for (const QByteArray& name : names)
        payload += name + '\0';
    const quint32 size = qToBigEndian(declaredSize ? declaredSize : quint32(payload.size()));
    return QByteArray("ondavell-open 2\n") +
           QByteArray(reinterpret_cast<const char*>(&size), sizeof size) + payload;
}

sockaddr_un addressOf(const QString& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path);
    return address;
}

// A connection made with system calls alone (it also serves a forked child).
int connectTo(const sockaddr_un& address) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Runs `send` on another thread while this one runs the running copy's events.
bool sentAside(const std::function<bool()>& send) {
    auto sent = std::async(std::launch::async, send);
    testenv::waitUntil([&] { return sent.wait_for(0s) == std::future_status::ready; }, 30s);
    return sent.get();
}

bool handedOver(SingleInstance& running, const QByteArray& request) {
    return sentAside([&] {
        return shell::handover::sendRequest(running.socketPath(), request, Clock::now() + 20s);
    });
}

int openDescriptors() {
    DIR* folder = ::opendir("/proc/self/fd");
    int count = 0;
    while (::readdir(folder))
        ++count;
    ::closedir(folder);
    return count;
}

// Opens 1,100 connections from a child process that says nothing, with this process's
// descriptors limited to a few more than it uses when `fewDescriptors`; returns the most
// connections the running copy held at once, or 1,100 when it did not end all but those.
int flood(SingleInstance& running, const sockaddr_un& address, bool fewDescriptors) {
    constexpr int kFlood = 1100;
    std::vector<pollfd> connections(kFlood);
    int report[2];
    if (::pipe(report) != 0)
        return kFlood;
    const pid_t flooder = ::fork();
    if (flooder == 0) {
        for (pollfd& connection : connections)
            connection = {connectTo(address), POLLIN, 0};
        // Until the running copy has ended all but the few it may hold.
        for (int ended = 0; ended < kFlood - SingleInstance::kMostConnections;) {
            ::poll(connections.data(), kFlood, 100);
            ended = int(std::count_if(connections.begin(), connections.end(),
                                      [](const pollfd& one) { return one.revents != 0; }));
        }
        ::write(report[1], "x", 1);
        ::_exit(0);
    }
    ::close(report[1]);
    rlimit before{};
    ::getrlimit(RLIMIT_NOFILE, &before);
    if (fewDescriptors) {
        rlimit lowered = before;
        lowered.rlim_cur = rlim_t(openDescriptors() + 16);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    int mostHeld = 0;
    pollfd done{report[0], POLLIN, 0};
    const bool ended = testenv::waitUntil(
        [&] {
            mostHeld = std::max(mostHeld, running.connectionsHeld());
            return ::poll(&done, 1, 0) == 1;
        },
        120s);
    ::setrlimit(RLIMIT_NOFILE, &before);
    ::kill(flooder, SIGKILL);
    ::waitpid(flooder, nullptr, 0);
    ::close(report[0]);
    // The connections of a client that went away end with it.
    const bool released = testenv::waitUntil([&] { return running.connectionsHeld() == 0; });
    return ended && released ? mostHeld : kFlood;
}

} // namespace

TEST(RunningCopy, HoldsAgainstHostileStartsAndTakesEachFileOnce) {
    const QString runtime = testenv::freshFolder(QStringLiteral("runtime"));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SingleInstance running(runtime);
    ASSERT_EQ(running.start({}), SingleInstance::Role::Running);
    QSignalSpy arrived(&running, &SingleInstance::requestArrived);
    QSignalSpy refused(&running, &SingleInstance::nameRefused);
    const auto arrivedPaths = [&](qsizetype index) {
        return arrived.at(index).at(0).value<shell::OpenRequest>().paths;
    };

    // More names than one request may carry go in several, all of them, in order.
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("/music/%1/%2.flac").arg(QString(4000, QLatin1Char('a'))).arg(i);
    QStringList left = many;
    EXPECT_TRUE(sentAside([&] { return shell::handOverOnly(runtime, left, {}, 20s); }));
    ASSERT_TRUE(testenv::waitUntil([&] { return arrived.count() == 2; }));
    EXPECT_EQ(arrivedPaths(0) + arrivedPaths(1), many);
    EXPECT_TRUE(left.isEmpty());
    arrived.clear();

    // Names that are not UTF-8 or not absolute are refused, as at every other door.
    ASSERT_TRUE(handedOver(running, rawRequest({"/music/a\xff.flac", "b.flac", "/music/c.flac"})));
    ASSERT_TRUE(testenv::waitUntil([&] { return arrived.count() == 1; }));
    EXPECT_EQ(arrivedPaths(0), QStringList{QStringLiteral("/music/c.flac")});
    ASSERT_EQ(refused.count(), 2);
    EXPECT_EQ(refused.at(0).at(0).toString(), shell::nameFromBytes("/music/a\xff.flac"));
    EXPECT_EQ(refused.at(1).at(0).toString(), QStringLiteral("b.flac"));

    // A sender that gives up while the running copy is busy (here: not running its event
    // loop at all) keeps its file: the running copy must not add it as well.
    EXPECT_FALSE(shell::handover::sendRequest(
        running.socketPath(), rawRequest({"/music/late.flac"}), Clock::now() + 300ms));
    ASSERT_TRUE(handedOver(running, rawRequest({"/music/next.flac"})));
    ASSERT_TRUE(testenv::waitUntil([&] { return arrived.count() == 2; }));
    EXPECT_EQ(arrivedPaths(1), QStringList{QStringLiteral("/music/next.flac")});

    // A request that declares 16 MiB is dropped at its header, before its payload.
    const sockaddr_un address = addressOf(running.socketPath());
    const int big = connectTo(address);
    ASSERT_GE(big, 0);
    const QByteArray header = rawRequest({}, 16u << 20).left(20);
    ASSERT_EQ(::send(big, header.constData(), size_t(header.size()), MSG_NOSIGNAL), 20);
    pollfd watched{big, POLLIN, 0};
    char byte = 0;
    EXPECT_TRUE(testenv::waitUntil([&] { return ::poll(&watched, 1, 0) == 1; }));
    EXPECT_EQ(::recv(big, &byte, 1, 0), 0);
    ::close(big);

    // 1,100 silent connections: the running copy holds a bounded number at once; and
    // again while the process has few descriptors to spare: it never stops listening.
    EXPECT_LE(flood(running, address, false), SingleInstance::kMostConnections);
    EXPECT_LE(flood(running, address, true), SingleInstance::kMostConnections);
    ASSERT_TRUE(handedOver(running, rawRequest({"/music/after.flac"})));
    ASSERT_TRUE(testenv::waitUntil([&] { return arrived.count() == 3; }));
    EXPECT_EQ(arrivedPaths(2), QStringList{QStringLiteral("/music/after.flac")});
}
