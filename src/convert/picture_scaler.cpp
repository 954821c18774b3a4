// The picture decoding that needs Qt's image library. It is a module of its own, loaded
// only when a picture must be made to fit or checked, so that a run that does neither
// (and the terminal converter's start) never loads libQt6Gui and what it links.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QScopeGuard>
#include <QString>

// `bytes`, a picture of `format` ("jpeg" or "png", as its header says), decoded as that
// format alone and fitted into `largest` pixels (0: any size). `fitted` gets the bytes to
// use (left empty when they are `bytes`), `problem` why the picture cannot be used (left
// empty when it can).
extern "C" Q_DECL_EXPORT void ondavell_fit_picture(const QByteArray* bytes,
                                                   const QByteArray* format, int largest,
                                                   QByteArray* fitted, QString* problem) {
    fitted->clear();
    problem->clear();
    // A damaged picture is told in a note; the image library's own warnings stay quiet.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    QBuffer buffer;
    buffer.setData(*bytes);
    // Never by its content: an SVG or another reader's format is not read at all.
    QImageReader reader(&buffer, *format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    const bool fits =
        largest <= 0 || (size.isValid() && size.width() <= largest && size.height() <= largest);
    // A large JPEG is scaled while it is decoded, within the image library's memory limit.
    if (!fits && size.isValid())
        reader.setScaledSize(size.scaled(largest, largest, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        *problem = reader.error() == QImageReader::InvalidDataError
                       ? QStringLiteral("a damaged or too large %1 picture").arg(format->toUpper())
                       : reader.errorString();
        return;
    }
    if (fits)
        return;
    const QImage scaled =
        image.width() <= largest && image.height() <= largest
            ? image
            : image.scaled(largest, largest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QBuffer out(fitted);
    out.open(QIODevice::WriteOnly);
    if (!scaled.save(&out, format->constData(), *format == "jpeg" ? 90 : -1)) {
        fitted->clear();
        *problem = QStringLiteral("could not be scaled");
    }
}
