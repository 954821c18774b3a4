#pragma once
// Whether the style shows a caption readably is measured by drawing throwaway controls,
// which costs a start about as much as the rest of the window. The verdicts are kept across
// starts in a small file of the user's cache folder, for the look they were measured in
// (style, palette, scale, font and Qt's version): a start in a known look measures
// nothing, a changed look measures again.
//
// The file: a first line naming it, a line with the look's digest, then one line per
// verdict, "<digest of the control's look> 0|1". Read only when it is a regular file of
// the user's own (opened without blocking, no link followed); anything else there, or a
// file that does not read as such, is ignored and replaced by the next verdict measured.
// Written whole to a fresh file beside it that is then renamed over it.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTimer>
#include <optional>

namespace ui {

class CaptionVerdicts {
  public:
    // The verdicts `file` holds for `look`; none when it holds another look's, or none.
    CaptionVerdicts(QString file, QByteArray look);

    std::optional<bool> find(const QByteArray& controlLook) const;
    // Kept, and the file rewritten once the event loop turns (one write for the verdicts of
    // a whole window).
    void remember(const QByteArray& controlLook, bool readable);
    // Writes the file now; false when it could not be written.
    bool save();

  private:
    QString file_;
    QByteArray look_;
    QHash<QByteArray, bool> verdicts_;
    QTimer saveSoon_;
};

// The look of the application as it stands, as a digest: the style, the palette, the
// scale (device pixel ratio), the font, the platform and Qt's version.
QByteArray applicationLook();

// The file in the user's cache folder.
QString captionVerdictsFile();

} // namespace ui
