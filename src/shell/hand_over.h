#pragma once
// What a later start sends to the user's running copy, and the sending itself. Sending
// needs no display and no Qt application object (plain sockets), so a start without a
// display can still hand its files over.
//
// A request: the greeting, the payload's length (4 bytes, big-endian), the payload: the
// launch's startup id, its activation token and then the names, each in UTF-8 and
// followed by a NUL character, which no name holds. The running copy answers kTaken
// once it holds the request; the sender answers kKeep, and only then does the running
// copy add the names. A sender that gives up before the answer never sends kKeep, so a
// file goes to exactly one copy however slow the running copy is.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <chrono>

namespace shell {

// What a launcher gave this start so the desktop can end its launch feedback (the busy
// pointer) and let the window come to the front: the X11 startup id and the Wayland
// activation token. Either may be empty.
struct LaunchToken {
    QByteArray startupId;
    QByteArray activationToken;

    // DESKTOP_STARTUP_ID and XDG_ACTIVATION_TOKEN; read before the GUI application is
    // made, which takes the startup id out of the environment.
    static LaunchToken fromEnvironment();

    // The X server time of the user's action that launched (the startup id's "_TIME"
    // part), which a focus-guarding window manager weighs against the user's later
    // actions; 0 when the id has none.
    quint32 x11Time() const;
    // The token a Wayland compositor activates with: launchers that only know the older
    // variable (gtk-launch) pass it as the startup id.
    QByteArray waylandToken() const;
};

// A request the running copy took: the names that passed its checks, and the token.
struct OpenRequest {
    QStringList paths;
    LaunchToken launch;
};

namespace handover {

// A payload may hold at most this much; a start with more names sends several requests.
constexpr qsizetype kMostPayloadBytes = 1 << 20;
// A token longer than this, or holding anything but visible ASCII, is not passed on.
constexpr qsizetype kMostTokenBytes = 512;
constexpr char kTaken = '\x06';
constexpr char kKeep = '\x02';

// The request that carries as many of `paths` from the front as the bound lets it
// (at least one); `carried` tells how many.
QByteArray encodeRequest(const QStringList& paths, const LaunchToken& launch, qsizetype& carried);
// The most a request takes, header included.
qsizetype mostRequestBytes();

enum class Parsed { Incomplete, Complete, Malformed };
// Reads a request from what has arrived so far. The names come as the bytes sent.
Parsed parseRequest(const QByteArray& data, QList<QByteArray>& names, LaunchToken& launch);

// Sends one request to the socket at `socketPath` and waits until `deadline` for the
// answer; true once the running copy took it and was told to keep it.
bool sendRequest(const QString& socketPath, const QByteArray& request,
                 std::chrono::steady_clock::time_point deadline);

} // namespace handover
} // namespace shell

Q_DECLARE_METATYPE(shell::OpenRequest)
