#pragma once
// Pictures the windows read (the splash picture, the cursor of the application folder, the
// style's own pictures) go through the one image reader their format names. Told no
// format, Qt asks every image-format plugin it has (webp, svg, tiff ...) whether it reads
// the picture, loading each one, even for a PNG, which it reads itself.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace ui {

// The format a picture's first bytes declare, as the image library names it ("png",
// "jpeg", "gif", "bmp", "ico", "cur", "webp", "tiff"); empty when they declare none of
// these.
QByteArray pictureFormatOf(const QByteArray& head);

// The picture at `path` read by the reader of `format`, or when none is given, of the
// format its first bytes declare, else of its name's suffix. The file is opened without
// blocking, and read only when it is a regular file (a link to one counts). Null when it
// cannot be read so. `head`, when given, gets the file's first bytes (up to 32).
QImage readPictureFile(const QString& path, const QByteArray& format = {},
                       QByteArray* head = nullptr);

// The pictures the style reads as it paints a window's controls (Fusion's group-box frame)
// read once as PNG, into the cache where the style looks for them first.
void readStylePicturesAsPng();

} // namespace ui
