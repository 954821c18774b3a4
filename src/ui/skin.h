#pragma once
// The skin component: loads a skin file and applies it to a window. A skin file that
// is a Qt style sheet is applied as such; any other content is accepted and ignored.

#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

class SkinFramework {
  public:
    virtual ~SkinFramework() = default;
    virtual void loadSkin(const QString& path, const QString& iniSection);
    virtual int applyOptions() const { return applyOptions_; }
    virtual void setApplyOptions(int mask);
    virtual void setAutoApplyNewWindows(bool on);
    virtual void setAutoApplyNewThreads(bool on);
    virtual void applyWindow(QWidget& window);

    const QString& styleSheet() const { return styleSheet_; }

  private:
    int applyOptions_ = 0;
    bool autoApplyNewWindows_ = false;
    bool autoApplyNewThreads_ = false;
    QString styleSheet_;
};

// True when the text reads as a Qt style sheet (rules with braces, no binary data).
bool looksLikeStyleSheet(const QByteArray& content);

// Turns the window and its option buttons, check boxes, frames and labels to the
// button-face colour.
void paintButtonFace(QWidget& window);

// With the skin file "<app>/x/o.cjs" present: button-face backgrounds, then the skin
// component loads the file, sets apply-option bit 1, switches its two options on and
// is applied to the window. Without it nothing happens.
void applySkin(QWidget& window, SkinFramework& skin, const QString& appFolder);

} // namespace ui
