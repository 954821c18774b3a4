#pragma once
// Names as they may be shown on a terminal or written to a log: a file name may hold any
// byte but '/' and NUL, and its escape sequences or line breaks must never reach a
// terminal or forge a line.

#include <QByteArray>
#include <QString>

namespace shell {

// `text` with each control character made visible: "\e" for escape, "\n", "\r", "\t",
// and "\xHH" for the others (C0, DEL, and the C1 range U+0080-U+009F).
QString visibleText(const QString& text);

// Bytes of a name that may not be valid UTF-8: the valid parts as text, each other
// byte as "\xHH", control characters as visibleText() shows them.
QString visibleBytes(const QByteArray& bytes);

// True when `bytes` are valid UTF-8 (a name the folder scans would list).
bool isUtf8(const QByteArray& bytes);

} // namespace shell
