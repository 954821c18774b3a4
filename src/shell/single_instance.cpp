#include "shell/single_instance.h"
#include "shell/named_paths.h"
#include "shell/path_helpers.h"

#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A start that stops talking must not hold a connection for ever; nor one that never
// confirms the answer.
constexpr milliseconds kSilentClientLimit{10000};
constexpr milliseconds kRetryPause{50};

milliseconds left(Clock::time_point deadline) {
    return std::max(milliseconds(0),
                    std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

QString socketPathIn(const QString& folder) {
    return folder + QStringLiteral("/ondavell.socket");
}

// The lock file of `folder`, open; -1 when the folder serves no hand-over (none, or too
// deep for a socket's name).
int openLock(const QString& folder) {
    if (folder.isEmpty() ||
        QFile::encodeName(socketPathIn(folder)).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return -1;
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/ondavell.lock"));
    return ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

enum class Outcome { LockTaken, HandedOver, NotHandedOver };

// Until `deadline`: while another copy holds the lock, hands `paths` to it a request at
// a time (the names of each request taken leave `paths`). The running copy may still be
// on its way to listening, or be ending: keep trying until it answers or its lock comes
// free.
Outcome handOverWhileRunning(int lockFd, const QString& folder, QStringList& paths,
                             const LaunchToken& launch, Clock::time_point deadline) {
    bool handed = false;
    for (;;) {
        if (handed && paths.isEmpty())
            return Outcome::HandedOver;
        if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0)
            return Outcome::LockTaken;
        if (paths.isEmpty())
            return Outcome::NotHandedOver;
        qsizetype carried = 0;
        const QByteArray request = handover::encodeRequest(paths, launch, carried);
        if (handover::sendRequest(socketPathIn(folder), request, deadline)) {
            paths.remove(0, carried);
            handed = true;
            continue;
        }
        if (left(deadline) == milliseconds(0))
            return Outcome::NotHandedOver;
        QThread::msleep(kRetryPause.count());
    }
}

} // namespace

QString privateRuntimeFolder() {
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const int permissions = ownFolderPermissions(folder);
    if (!folder.startsWith(QLatin1Char('/')) || permissions < 0 || (permissions & 077) != 0)
        return {};
    return folder;
}

bool handOverOnly(const QString& folder, QStringList& paths, const LaunchToken& launch,
                  milliseconds patience) {
    const int lockFd = openLock(folder);
    if (lockFd < 0)
        return false;
    const Outcome outcome =
        handOverWhileRunning(lockFd, folder, paths, launch, Clock::now() + patience);
    ::close(lockFd);
    return outcome == Outcome::HandedOver;
}

// One start's connection: its request until complete, then the wait for its word to
// keep the names.
struct SingleInstance::Connection {
    int fd = -1;
    QSocketNotifier* readable = nullptr;
    QTimer* limit = nullptr;
    QByteArray received;
    bool answered = false;
    bool ended = false;
    QList<QByteArray> names;
    LaunchToken launch;
};

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder) {}

SingleInstance::~SingleInstance() {
    if (listenFd_ >= 0) {
        ::unlink(QFile::encodeName(socketPath()).constData());
        ::close(listenFd_);
    }
    if (spareFd_ >= 0)
        ::close(spareFd_);
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

QString SingleInstance::socketPath() const {
    return socketPathIn(folder_);
}

SingleInstance::Role SingleInstance::start(const QStringList& paths, const LaunchToken& launch,
                                           milliseconds patience) {
    kept_ = paths;
    lockFd_ = openLock(folder_);
    if (lockFd_ < 0)
        return Role::Alone;
    const Outcome outcome =
        handOverWhileRunning(lockFd_, folder_, kept_, launch, Clock::now() + patience);
    if (outcome == Outcome::LockTaken && listen())
        return Role::Running;
    ::close(lockFd_);
    lockFd_ = -1;
    return outcome == Outcome::HandedOver ? Role::HandedOver : Role::Alone;
}

bool SingleInstance::listen() {
    // Whoever holds the lock owns the name: a socket still there was left by a copy
    // that died.
    const QByteArray path = QFile::encodeName(socketPath());
    ::unlink(path.constData());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0 ||
        ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.constData(), 0600) != 0 || ::listen(listenFd_, SOMAXCONN) != 0) {
        if (listenFd_ >= 0)
            ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    listening_ = new QSocketNotifier(qintptr(listenFd_), QSocketNotifier::Read, this);
    connect(listening_, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            if (held_.size() >= kMostConnections)
                dropOldestConnection();
            hold(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno != EMFILE && errno != ENFILE)
            return; // none waiting
        // Out of descriptors: let the oldest connection go; holding none, take this one
        // with the spare descriptor and end it, so that it does not wake us for ever.
        if (dropOldestConnection())
            continue;
        if (spareFd_ < 0)
            return;
        ::close(spareFd_);
        const int refused = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (refused >= 0)
            ::close(refused);
        spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (refused < 0)
            return;
    }
}

bool SingleInstance::dropOldestConnection() {
    if (held_.isEmpty())
        return false;
    settle(*held_.first());
    return true;
}

void SingleInstance::settle(Connection& connection) {
    if (!connection.ended && connection.answered) {
        // From here on the sender's word fails to arrive, and it knows (it tries again
        // or keeps its names); a word that came before still counts.
        ::shutdown(connection.fd, SHUT_RD);
        char word = 0;
        if (::recv(connection.fd, &word, 1, MSG_DONTWAIT) == 1 && word == handover::kKeep) {
            const QList<QByteArray> names = std::exchange(connection.names, {});
            endConnection(connection);
            deliver(names, connection.launch);
            return;
        }
    }
    endConnection(connection);
}

void SingleInstance::endConnection(Connection& connection) {
    if (connection.ended)
        return;
    connection.ended = true;
    connection.limit->stop();
    connection.readable->setEnabled(false);
    connection.readable->deleteLater();
    connection.limit->deleteLater();
    ::close(connection.fd);
    connection.fd = -1;
    // The last reference may be this one: nothing of `connection` is used after it.
    held_.removeIf([&](const auto& held) { return held.get() == &connection; });
}

void SingleInstance::hold(int descriptor) {
    auto connection = std::make_shared<Connection>();
    connection->fd = descriptor;
    held_ << connection;
    connection->readable = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this);
    connection->limit = new QTimer(this);
    connection->limit->setSingleShot(true);
    connect(connection->readable, &QSocketNotifier::activated, this,
            [this, connection] { readFrom(*connection); });
    connect(connection->limit, &QTimer::timeout, this, [this, connection] { settle(*connection); });
    connection->limit->start(kSilentClientLimit);
}

void SingleInstance::readFrom(Connection& connection) {
    if (connection.ended)
        return;
    if (!connection.answered) {
        // Never more than one request is read from a connection.
        const qsizetype had = connection.received.size();
        connection.received.resize(handover::mostRequestBytes() + 1);
        const ssize_t count = ::recv(connection.fd, connection.received.data() + had,
                                     size_t(connection.received.size() - had), MSG_DONTWAIT);
        connection.received.resize(had + std::max<ssize_t>(count, 0));
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (count <= 0) { // the sender has gone, or the connection failed
            endConnection(connection);
            return;
        }
        switch (handover::parseRequest(connection.received, connection.names, connection.launch)) {
        case handover::Parsed::Incomplete:
            return;
        case handover::Parsed::Malformed:
            endConnection(connection);
            return;
        case handover::Parsed::Complete:
            connection.received.clear();
            connection.answered = true;
            // One byte into an empty socket buffer: it goes at once, or the sender is gone.
            if (::send(connection.fd, &handover::kTaken, 1, MSG_DONTWAIT | MSG_NOSIGNAL) != 1) {
                endConnection(connection);
                return;
            }
            connection.limit->start(kSilentClientLimit);
            break;
        }
    }
    char word = 0;
    const ssize_t count = ::recv(connection.fd, &word, 1, MSG_DONTWAIT);
    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    const QList<QByteArray> names = std::exchange(connection.names, {});
    const LaunchToken launch = connection.launch;
    endConnection(connection);
    if (count == 1 && word == handover::kKeep)
        deliver(names, launch);
}

void SingleInstance::deliver(const QList<QByteArray>& names, const LaunchToken& launch) {
    OpenRequest request{{}, launch};
    for (const QByteArray& bytes : names) {
        const QString name = nameFromBytes(bytes);
        if (isRefusedName(name) || !name.startsWith(QLatin1Char('/')))
            emit nameRefused(name);
        else
            request.paths << name;
    }
    emit requestArrived(request);
}

} // namespace shell
