/*
 * Builds, parses and sends the hand-over requests that carry a later start's names and launch
 * tokens to the running copy. encodeRequest puts the greeting and a big-endian length before the
 * payload; parseRequest reads bytes as they arrive and tells incomplete from malformed.
 * sendRequest runs the send, answer and keep exchange on a nonblocking Unix socket, with every
 * wait bounded by one deadline through waitFor.
 */
#include "shell/hand_over.h"
#include "shell/owned_descriptor.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace shell {

LaunchToken LaunchToken::fromEnvironment() {
    return {qgetenv("DESKTOP_STARTUP_ID"), qgetenv("XDG_ACTIVATION_TOKEN")};
}

quint32 LaunchToken::x11Time() const {
    // The last "_TIME" counts: "id_TIME1234" gives 1234, and a tail that is not a whole unsigned
    // number gives 0.
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    bool number = false;
    const quint32 time = startupId.mid(at + 5).toUInt(&number);
    return number ? time : 0;
}

QByteArray LaunchToken::waylandToken() const {
    return activationToken.isEmpty() ? startupId : activationToken;
}

namespace handover {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kGreeting[] = "ondavell-open 2\n";
constexpr qsizetype kGreetingSize = sizeof(kGreeting) - 1;
constexpr qsizetype kHeaderSize = kGreetingSize + 4;

// A token goes into a message the desktop parses: visible ASCII only, and short.
QByteArray passable(const QByteArray& token) {
    // An unusable token becomes empty rather than failing the request, so the names still travel.
    if (token.size() > kMostTokenBytes)
        return {};
    for (const char c : token)
        if (c <= ' ' || c > '~')
            return {};
    return token;
}

QByteArray framed(const QByteArray& payload) {
    const quint32 size = qToBigEndian<quint32>(static_cast<quint32>(payload.size()));
    return QByteArray(kGreeting, kGreetingSize) +
           QByteArray(reinterpret_cast<const char*>(&size), sizeof size) + payload;
}

int millisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Clamped at zero: once the deadline has passed, poll only checks readiness instead of taking
    // a negative timeout, which would wait forever.
    return int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// Waits until `fd` is ready for `events` (or the other side has gone) before `deadline`.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd watched{fd, events, 0};
        const int ready = ::poll(&watched, 1, millisecondsLeft(deadline));
        if (ready > 0)
            return true;
        // A timeout or any error other than an interrupted call ends the wait; after EINTR it
        // polls again with the time then left.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool sendAll(int fd, const QByteArray& bytes, Clock::time_point deadline) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE ending the
        // process.
        const ssize_t count =
            ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        // A full buffer on the nonblocking socket waits for room; a zero count, a timeout or
        // another error ends the send.
        if (count > 0)
            sent += count;
        else if (count < 0 && errno == EAGAIN && waitFor(fd, POLLOUT, deadline))
            continue;
        else if (count >= 0 || errno != EINTR)
            return false;
    }
    return true;
}

bool receiveAnswer(int fd, char& answer, Clock::time_point deadline) {
    for (;;) {
        if (!waitFor(fd, POLLIN, deadline))
            return false;
        const ssize_t count = ::recv(fd, &answer, 1, 0);
        if (count == 1)
            return true;
        if (count == 0 || (errno != EINTR && errno != EAGAIN))
            return false;
    }
}

} // namespace

QByteArray encodeRequest(const QStringList& paths, const LaunchToken& launch, qsizetype& carried) {
    QByteArray payload =
        passable(launch.startupId) + '\0' + passable(launch.activationToken) + '\0';
    carried = 0;
    for (const QString& path : paths) {
        const QByteArray name = path.toUtf8() + '\0';
        // The first name goes in even past the bound, so every call carries at least one; later
        // names stop the loop once they would pass it.
        if (carried > 0 && payload.size() + name.size() > kMostPayloadBytes)
            break;
        payload += name;
        ++carried;
    }
    return framed(payload);
}

qsizetype mostRequestBytes() {
    return kHeaderSize + kMostPayloadBytes;
}

Parsed parseRequest(const QByteArray& data, QList<QByteArray>& names, LaunchToken& launch) {
    // Only the greeting bytes that have arrived are compared, so a partial greeting is Incomplete,
    // while one wrong byte is Malformed at once.
    if (!QByteArray(kGreeting, kGreetingSize).startsWith(data.left(kGreetingSize)))
        return Parsed::Malformed;
    if (data.size() < kHeaderSize)
        return Parsed::Incomplete;
    const quint32 size = qFromBigEndian<quint32>(data.constData() + kGreetingSize);
    // A length above the bound is refused before waiting for that many bytes.
    if (size == 0 || size > quint32(kMostPayloadBytes))
        return Parsed::Malformed;
    if (data.size() < kHeaderSize + qsizetype(size))
        return Parsed::Incomplete;
    const QByteArray payload = data.mid(kHeaderSize);
    // Bytes beyond the stated length are refused rather than read as part of this request.
    if (payload.size() > qsizetype(size) || !payload.endsWith('\0'))
        return Parsed::Malformed;
    QList<QByteArray> fields = payload.chopped(1).split('\0');
    // Once the final NUL is chopped, the split must give both tokens and at least one name.
    if (fields.size() < 3)
        return Parsed::Malformed;
    launch.startupId = passable(fields.takeFirst());
    launch.activationToken = passable(fields.takeFirst());
    names = std::move(fields);
    return Parsed::Complete;
}

bool sendRequest(const QString& socketPath, const QByteArray& request, Clock::time_point deadline) {
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    // The path needs room for a terminating NUL, which the zeroed address supplies.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    const OwnedDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.descriptor() < 0 ||
        ::connect(socket.descriptor(), reinterpret_cast<const sockaddr*>(&address),
                  sizeof address) != 0)
        return false;
    char answer = 0;
    if (!sendAll(socket.descriptor(), request, deadline) ||
        !receiveAnswer(socket.descriptor(), answer, deadline) || answer != kTaken)
        return false;
    // The running copy holds the names: telling it to keep them commits this start.
    return ::send(socket.descriptor(), &kKeep, 1, MSG_NOSIGNAL) == 1;
}

} // namespace handover
} // namespace shell
