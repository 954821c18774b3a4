// The entry point of the player module: the preview player in the pieces the results
// window is made of during a run.

#include "ui/media_backend.h"
#include "ui/media_player.h"

#include <utility>

namespace {

class MediaPlayerParts : public ui::PlayerParts {
  public:
    void warmUp() override { ui::loadMediaBackend(); }
    bool makeNextPiece() override {
        if (!backend_.player) {
            backend_.makePlayer();
            return true;
        }
        if (!backend_.audio) {
            backend_.makeAudio();
            return true;
        }
        return false;
    }
    ui::PreviewPlayer* makePlayer(QWidget* parent) override {
        return new ui::MediaPlayer(parent, std::exchange(backend_, {}));
    }

  private:
    ui::MediaPlayer::Backend backend_;
};

} // namespace

extern "C" Q_DECL_EXPORT ui::PlayerParts* ondavell_player_parts() {
    static MediaPlayerParts parts;
    return &parts;
}
