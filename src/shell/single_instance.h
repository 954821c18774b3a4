#pragma once
// One running copy per user for "Open With": the first copy listens on a local socket in
// the user's private runtime folder; a later start that names files hands them to it
// and ends. A lock held for the running copy's whole life decides who listens, so two
// starts that race never both open a window, and a socket left by a copy that died is
// replaced by the next one that takes the lock.
//
// The running copy holds at most kMostConnections connections at once (a new one beyond
// that ends the oldest), reads at most one bounded request from each, and keeps
// listening when the process runs out of descriptors. It checks every name as the
// other doors do: a name that is not UTF-8 or not absolute is refused.

#include "shell/hand_over.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>

class QSocketNotifier;

namespace shell {

// $XDG_RUNTIME_DIR when it is a real folder of this user that nobody else may enter
// (mode 0700 or stricter); "" otherwise: no other user can have made or be watching it.
QString privateRuntimeFolder();

// Hands `paths` to the running copy of `folder` without ever becoming one (a start that
// cannot show a window). Returns true when the running copy took them all; `paths` then
// is empty, else it holds the names not handed over.
bool handOverOnly(const QString& folder, QStringList& paths, const LaunchToken& launch,
                  std::chrono::milliseconds patience = std::chrono::seconds(10));

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMostConnections = 64;

    enum class Role {
        Running,    // this is the user's running copy: it listens for later starts
        HandedOver, // the paths went to the running copy: this start ends
        Alone,      // no hand-over possible or wanted: this copy runs on its own
    };

    // `folder` holds the lock and the socket; "" means there is no private folder.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running copy when none is. Otherwise hands `paths` to the running
    // copy, trying for at most `patience` (it may still be starting); without paths, or
    // when the hand-over does not succeed in time, this copy runs alone with the paths
    // it did not hand over (keptPaths()).
    Role start(const QStringList& paths, const LaunchToken& launch = {},
               std::chrono::milliseconds patience = std::chrono::seconds(10));
    QStringList keptPaths() const { return kept_; }

    QString socketPath() const;
    // Connections from other starts held now.
    int connectionsHeld() const { return int(held_.size()); }

  signals:
    // A request another start handed over and confirmed: its names in the order it
    // named them (only those that passed the checks), and its launch token.
    void requestArrived(const shell::OpenRequest& request);
    // A name of a request that was refused: marked as shell::isRefusedName when it is
    // not UTF-8, else as it came (not absolute).
    void nameRefused(const QString& name);

  private:
    struct Connection;

    bool listen();
    void acceptConnections();
    bool dropOldestConnection();
    // Ends a connection the running copy lets go of, keeping the names of a sender
    // whose word to keep them has come.
    void settle(Connection& connection);
    void endConnection(Connection& connection);
    void hold(int descriptor);
    void readFrom(Connection& connection);
    void deliver(const QList<QByteArray>& names, const LaunchToken& launch);

    QString folder_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    // Kept open so that a connection can still be taken (and closed) when every other
    // descriptor is in use.
    int spareFd_ = -1;
    QSocketNotifier* listening_ = nullptr;
    QList<std::shared_ptr<Connection>> held_; // oldest first
    QStringList kept_;
};

} // namespace shell
