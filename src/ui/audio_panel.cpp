/*
 * Shows a media file's cover, or else the program's icon, above its title, artist and album and a
 * status line. describe takes the picture and texts from the tags through firstText and
 * firstImage, setStatus shows or hides the status line, and PictureView scales the picture to the
 * room the layout gives it. The panel paints a light gradient that the transparent labels let show
 * through.
 */
#include "ui/audio_panel.h"

#include "ui/app_icon.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMediaMetaData>
#include <QPainter>

namespace ui {

namespace {
constexpr int kIconSide = 96;

// Tries the keys in order and returns the first whose trimmed text is not empty; an empty string
// when none has any.
QString firstText(const QMediaMetaData& tags, std::initializer_list<QMediaMetaData::Key> keys) {
    for (auto key : keys) {
        const QString text = tags.stringValue(key).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// A cover image wins over a thumbnail; a null image when the tags carry neither.
QImage firstImage(const QMediaMetaData& tags) {
    for (auto key : {QMediaMetaData::CoverArtImage, QMediaMetaData::ThumbnailImage}) {
        const QImage image = tags.value(key).value<QImage>();
        if (!image.isNull())
            return image;
    }
    return {};
}

QLabel* centredLabel(QWidget* parent, const QString& name, const QString& style) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Plain text, so a tag holding markup shows as written rather than rendered.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The window paints every label's ground in its face colour; these sit on the panel's.
    label->setStyleSheet(QStringLiteral("background:transparent;") + style);
    return label;
}
} // namespace

// Draws its picture as large as fits, keeping its shape, but never above a cap.
class PictureView : public QWidget {
  public:
    explicit PictureView(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(48, 48);
    }
    void setPicture(const QImage& image, int largestSide) {
        image_ = image;
        largestSide_ = largestSide;
        update();
    }
    const QImage& picture() const { return image_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull())
            return;
        // Fits the widget keeping proportions: a 400 x 300 cover in a 200 x 200 area becomes 200 x
        // 150. With a cap of 96, a square icon's 400 x 400 fit is redone as 96 x 96.
        QSize fit = image_.size().scaled(rect().size(), Qt::KeepAspectRatio);
        if (largestSide_ > 0 && qMax(fit.width(), fit.height()) > largestSide_)
            fit = image_.size().scaled(largestSide_, largestSide_, Qt::KeepAspectRatio);
        QRect target(QPoint(), fit);
        target.moveCenter(rect().center());
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image_);
    }

  private:
    QImage image_;
    int largestSide_ = 0;
};

AudioPanel::AudioPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("audioPanel"));
    picture_ = new PictureView(this);
    picture_->setObjectName(QStringLiteral("picture"));
    title_ = centredLabel(this, QStringLiteral("mediaTitle"),
                          QStringLiteral("color:#1f2d3d; font-weight:bold; font-size:11pt;"));
    details_ = centredLabel(this, QStringLiteral("mediaDetails"), QStringLiteral("color:#4a5868;"));
    status_ = centredLabel(this, QStringLiteral("status"), QStringLiteral("color:#a3261b;"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(4);
    layout->addWidget(picture_, 1);
    layout->addSpacing(6);
    layout->addWidget(title_);
    layout->addWidget(details_);
    layout->addWidget(status_);
    // Starts empty: the icon, an empty title, and hidden detail and status lines.
    describe(QMediaMetaData(), QString());
    setStatus(QString());
}

void AudioPanel::describe(const QMediaMetaData& tags, const QString& untitledName) {
    const QImage cover = firstImage(tags);
    if (cover.isNull()) {
        // Drawn once for every panel at the icon's side and capped there, so it is never enlarged
        // past the size it was drawn at; a cover gets no cap (0).
        static const QImage icon = ui::drawApplicationIcon(kIconSide);
        picture_->setPicture(icon, kIconSide);
    } else
        picture_->setPicture(cover, 0);

    const QString title = firstText(tags, {QMediaMetaData::Title});
    title_->setText(title.isEmpty() ? untitledName : title);
    QStringList details;
    for (const QString& text :
         {firstText(tags, {QMediaMetaData::ContributingArtist, QMediaMetaData::AlbumArtist}),
          firstText(tags, {QMediaMetaData::AlbumTitle})})
        if (!text.isEmpty())
            details << text;
    // Artist, then album, joined by a dash as in "Artist — Album"; either alone stands without the
    // dash, and the line is hidden when both are missing so it takes no room.
    details_->setText(details.join(QStringLiteral(" \u2014 ")));
    details_->setVisible(!details.isEmpty());
}

void AudioPanel::setStatus(const QString& text) {
    status_->setText(text);
    // An empty status hides the line, leaving no blank row under the details.
    status_->setVisible(!text.isEmpty());
}

QString AudioPanel::status() const {
    return status_->text();
}

QImage AudioPanel::picture() const {
    return picture_->picture();
}

void AudioPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient light(0, 0, 0, height());
    light.setColorAt(0, QColor(0xf7, 0xf9, 0xfc));
    light.setColorAt(1, QColor(0xe2, 0xea, 0xf4));
    painter.fillRect(rect(), light);
}

} // namespace ui
