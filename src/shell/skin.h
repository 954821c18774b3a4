#pragma once
// The skin component: loads a skin file and applies it to a window. A skin file that
// is a Qt style sheet is applied as such; any other content is accepted and ignored.

#include <QString>
#include <QStringList>

class QWidget;

namespace shell {

class SkinFramework {
  public:
    virtual ~SkinFramework() = default;
    virtual void loadSkin(const QString& path, const QString& iniSection);
    virtual int applyOptions() const { return applyOptions_; }
    virtual void setApplyOptions(int mask);
    virtual void setAutoApplyNewWindows(bool on);
    virtual void setAutoApplyNewThreads(bool on);
    virtual void applyWindow(QWidget& window);

    // The calls received, in order, for anyone who needs to see them.
    const QStringList& calls() const { return calls_; }
    const QString& styleSheet() const { return styleSheet_; }

  private:
    int applyOptions_ = 0;
    bool autoApplyNewWindows_ = false;
    bool autoApplyNewThreads_ = false;
    QString styleSheet_;
    QStringList calls_;
};

// True when the text reads as a Qt style sheet (rules with braces, no binary data).
bool looksLikeStyleSheet(const QByteArray& content);

} // namespace shell
