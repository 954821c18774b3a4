#pragma once
// One running copy per user for "Open With": the first copy listens on a local socket in
// the user's private runtime folder; a later start that names files hands them to it
// and ends. A lock held for the running copy's whole life decides who listens, so two
// starts that race never both open a window, and a socket left by a copy that died is
// replaced by the next one that takes the lock.

#include <QObject>
#include <QStringList>
#include <chrono>

class QLocalServer;

namespace shell {

// $XDG_RUNTIME_DIR when it is a real folder of this user that nobody else may enter
// (mode 0700 or stricter); "" otherwise: no other user can have made or be watching it.
QString privateRuntimeFolder();

class SingleInstance : public QObject {
    Q_OBJECT
  public:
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
    // when the hand-over does not succeed in time, this copy runs alone.
    Role start(const QStringList& paths,
               std::chrono::milliseconds patience = std::chrono::seconds(10));

    QString socketPath() const;

  signals:
    // Paths another start handed over, in the order it named them.
    void pathsArrived(const QStringList& paths);

  private:
    bool takeLock();
    bool listen();
    bool handOver(const QStringList& paths, std::chrono::steady_clock::time_point deadline);
    void acceptConnections();

    QString folder_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
};

} // namespace shell
