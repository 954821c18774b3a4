// The picture scaling that needs Qt's image library. It is a module of its own, loaded
// only when a picture must be made to fit, so that a run that scales nothing (and the
// terminal converter's start) never loads libQt6Gui and what it links.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

// `bytes` fitted into `largest` pixels; `format` gets the picture's format ("" when it
// cannot be read) and `fitted` the bytes to use (left empty when they are `bytes`).
extern "C" Q_DECL_EXPORT void ondavell_fit_picture(const QByteArray* bytes, int largest,
                                                   QByteArray* fitted, QByteArray* format) {
    QBuffer buffer;
    buffer.setData(*bytes);
    QImageReader reader(&buffer);
    *format = reader.format();
    fitted->clear();
    const QSize size = reader.size();
    if (format->isEmpty() || largest <= 0 ||
        (size.isValid() && size.width() <= largest && size.height() <= largest))
        return;
    const QImage image = reader.read();
    if (image.isNull() || (image.width() <= largest && image.height() <= largest))
        return;
    const QImage scaled =
        image.scaled(largest, largest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QByteArray made = *format == "jpeg" ? QByteArray("jpeg") : QByteArray("png");
    QBuffer out(fitted);
    out.open(QIODevice::WriteOnly);
    if (!scaled.save(&out, made.constData(), made == "jpeg" ? 90 : -1)) {
        fitted->clear();
        return;
    }
    *format = made;
}
