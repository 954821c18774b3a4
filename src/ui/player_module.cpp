#include "ui/player_module.h"

#include <QLabel>
#include <QLibrary>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>

namespace ui {

namespace {

std::atomic<PlayerParts*> linkedParts{nullptr};

// Loaded once and never unloaded: its players and the backend's threads live on.
PlayerParts* loadModule(const QString& appFolder) {
    if (PlayerParts* parts = linkedParts.load())
        return parts;
    using Entry = PlayerParts* (*)();
    const auto entry = reinterpret_cast<Entry>(
        QLibrary::resolve(appFolder + QStringLiteral("/ondavell-player"), "ondavell_player_parts"));
    return entry ? entry() : nullptr;
}

// Stands in for the player when the module is missing or broken: the results window
// still lists and saves the files.
class SilentPlayer : public PreviewPlayer {
  public:
    explicit SilentPlayer(QWidget* parent) : PreviewPlayer(parent) {
        auto* layout = new QVBoxLayout(this);
        status_ = new QLabel(QStringLiteral("The player could not be loaded."), this);
        status_->setObjectName(QStringLiteral("mediaStatus"));
        status_->setAlignment(Qt::AlignCenter);
        status_->setWordWrap(true);
        layout->addWidget(status_);
    }
    void setSource(const QString& path, const QString&) override { source_ = path; }
    QString source() const override { return source_; }
    void stop() override {}
    QString statusText() const override { return status_->text(); }

  private:
    QLabel* status_;
    QString source_;
};

} // namespace

void loadPlayerModule(const QString& appFolder, QObject& context,
                      std::function<void(PlayerParts*)> ready) {
    auto loaded = std::make_shared<PlayerParts*>(nullptr);
    QThread* thread = QThread::create([appFolder, loaded] {
        *loaded = loadModule(appFolder);
        if (*loaded)
            (*loaded)->warmUp();
    });
    QObject::connect(thread, &QThread::finished, &context,
                     [loaded, ready = std::move(ready)] { ready(*loaded); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The windows come first on a busy machine.
    thread->start(QThread::LowPriority);
}

PlayerParts* playerPartsNow(const QString& appFolder) {
    return loadModule(appFolder);
}

void usePlayerParts(PlayerParts* parts) {
    linkedParts = parts;
}

PreviewPlayer* makePreviewPlayer(PlayerParts* parts, QWidget* parent) {
    if (parts)
        return parts->makePlayer(parent);
    return new SilentPlayer(parent);
}

} // namespace ui
