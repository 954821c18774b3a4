#pragma once
// What the preview player shows in place of a picture when the file has none: the
// file's cover (or the program's icon), its title, artist and album, and why it cannot
// play when it cannot.

#include <QImage>
#include <QWidget>

class QLabel;
class QMediaMetaData;

namespace ui {

class PictureView;

class AudioPanel : public QWidget {
    Q_OBJECT
  public:
    explicit AudioPanel(QWidget* parent);

    // Describes the file from its tags; a file without a title goes by `untitledName`.
    void describe(const QMediaMetaData& tags, const QString& untitledName);
    void setStatus(const QString& text);
    QString status() const;
    // The picture on show: the file's cover, else the program's icon.
    QImage picture() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PictureView* picture_;
    QLabel* title_;
    QLabel* details_;
    QLabel* status_;
};

} // namespace ui
