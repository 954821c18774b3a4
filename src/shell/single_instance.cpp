#include "shell/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtEndian>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A request: the greeting, the payload's length (4 bytes, big-endian), the payload (the
// paths in UTF-8, separated by NUL characters, which no path holds).
constexpr char kGreeting[] = "ondavell-open 1\n";
constexpr qsizetype kGreetingSize = sizeof(kGreeting) - 1;
constexpr qsizetype kHeaderSize = kGreetingSize + 4;
constexpr quint32 kMostPayloadBytes = 16u << 20;
// The running copy's answer once it holds the paths.
constexpr char kTaken = '\x06';
// A start that stops talking must not hold a connection for ever.
constexpr milliseconds kSilentClientLimit{10000};
constexpr milliseconds kRetryPause{50};

QByteArray encodeRequest(const QStringList& paths) {
    const QByteArray payload = paths.join(QChar(u'\0')).toUtf8();
    QByteArray request(kGreeting, kGreetingSize);
    const quint32 size = qToBigEndian<quint32>(static_cast<quint32>(payload.size()));
    request.append(reinterpret_cast<const char*>(&size), sizeof size);
    return request + payload;
}

enum class Parsed { Incomplete, Complete, Malformed };

Parsed parseRequest(const QByteArray& data, QStringList& paths) {
    if (!QByteArray(kGreeting, kGreetingSize).startsWith(data.left(kGreetingSize)))
        return Parsed::Malformed;
    if (data.size() < kHeaderSize)
        return Parsed::Incomplete;
    const quint32 size = qFromBigEndian<quint32>(data.constData() + kGreetingSize);
    if (size == 0 || size > kMostPayloadBytes)
        return Parsed::Malformed;
    if (data.size() < kHeaderSize + qsizetype(size))
        return Parsed::Incomplete;
    if (data.size() > kHeaderSize + qsizetype(size))
        return Parsed::Malformed;
    paths = QString::fromUtf8(data.mid(kHeaderSize)).split(QChar(u'\0'));
    return Parsed::Complete;
}

milliseconds left(Clock::time_point deadline) {
    return std::max(milliseconds(0),
                    std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

} // namespace

QString privateRuntimeFolder() {
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (!folder.startsWith('/') || ::lstat(folder.constData(), &info) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return {};
    return QFile::decodeName(folder);
}

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder) {}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

QString SingleInstance::socketPath() const {
    return folder_ + QStringLiteral("/ondavell.socket");
}

SingleInstance::Role SingleInstance::start(const QStringList& paths, milliseconds patience) {
    // A socket's name has a size limit; a folder too deep for it serves no hand-over.
    if (folder_.isEmpty() ||
        QFile::encodeName(socketPath()).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return Role::Alone;
    const QByteArray lockPath = QFile::encodeName(folder_ + QStringLiteral("/ondavell.lock"));
    lockFd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd_ < 0)
        return Role::Alone;
    const Clock::time_point deadline = Clock::now() + patience;
    Role role = Role::Alone;
    for (;;) {
        if (takeLock())
            return listen() ? Role::Running : Role::Alone;
        if (paths.isEmpty())
            break;
        // The running copy may still be on its way to listening, or be ending: keep
        // trying until it answers or its lock comes free.
        if (handOver(paths, deadline)) {
            role = Role::HandedOver;
            break;
        }
        if (left(deadline) == milliseconds(0))
            break;
        QThread::msleep(kRetryPause.count());
    }
    ::close(lockFd_);
    lockFd_ = -1;
    return role;
}

bool SingleInstance::takeLock() {
    return ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0;
}

bool SingleInstance::listen() {
    // Whoever holds the lock owns the name: a socket still there was left by a copy
    // that died.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        delete server_;
        server_ = nullptr;
        ::close(lockFd_);
        lockFd_ = -1;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

bool SingleInstance::handOver(const QStringList& paths, Clock::time_point deadline) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(int(std::min(left(deadline), milliseconds(1000)).count())))
        return false;
    socket.write(encodeRequest(paths));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(left(deadline).count())))
            return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(int(left(deadline).count())))
            return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == kTaken;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            received->append(socket->readAll());
            QStringList paths;
            switch (parseRequest(*received, paths)) {
            case Parsed::Incomplete:
                return;
            case Parsed::Malformed:
                socket->abort();
                return;
            case Parsed::Complete:
                socket->putChar(kTaken);
                socket->disconnectFromServer();
                emit pathsArrived(paths);
                return;
            }
        });
        QTimer::singleShot(kSilentClientLimit, socket, [socket] { socket->abort(); });
    }
}

} // namespace shell
