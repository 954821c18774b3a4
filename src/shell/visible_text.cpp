/*
 * visibleText escapes every control character from the first one it finds; visibleBytes splits raw
 * bytes into valid UTF-8 stretches for visibleText, writes each invalid byte between them as hex,
 * and uses isUtf8 to test each sequence.
 */
#include "shell/visible_text.h"

#include <QStringDecoder>

namespace shell {

namespace {

// Two lowercase hex digits: 7 gives \x07, 0x9B gives \x9b.
QString hexEscape(uint value) {
    return QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
}

bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString visibleText(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && !isControl(text.at(first).unicode()))
        ++first;
    // With no control character the text is returned unchanged.
    if (first == text.size())
        return text;
    QString shown = text.left(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case 0x1B:
            shown += QStringLiteral("\\e");
            break;
        case u'\n':
            shown += QStringLiteral("\\n");
            break;
        case u'\r':
            shown += QStringLiteral("\\r");
            break;
        case u'\t':
            shown += QStringLiteral("\\t");
            break;
        default:
            shown += isControl(c) ? hexEscape(c) : QString(QChar(c));
        }
    }
    return shown;
}

bool isUtf8(const QByteArray& bytes) {
    QStringDecoder strict(QStringDecoder::Utf8);
    [[maybe_unused]] const QString decoded = strict.decode(bytes);
    return !strict.hasError();
}

QString visibleBytes(const QByteArray& bytes) {
    QString shown;
    qsizetype start = 0;
    while (start < bytes.size()) {
        // The longest valid stretch from here, then one byte that is not.
        qsizetype end = start;
        while (end < bytes.size()) {
            const uchar lead = uchar(bytes.at(end));
            const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            // Bytes 0x80 to 0xC1 and bytes above 0xF4 never start a valid sequence.
            if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4))
                break;
            // Example: bytes a, 0xC3 keep the a; 0xC3 needs two bytes but only one is left, giving
            // a\xc3.
            if (end + length > bytes.size() || !isUtf8(bytes.mid(end, length)))
                break;
            end += length;
        }
        shown += visibleText(QString::fromUtf8(bytes.mid(start, end - start)));
        if (end < bytes.size())
            shown += hexEscape(uchar(bytes.at(end)));
        // Steps over the invalid byte; at the end, start passes the size and the loop stops.
        start = end + 1;
    }
    return shown;
}

} // namespace shell
