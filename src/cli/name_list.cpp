/*
 * Reads a list of names from a device in 64 KiB chunks and splits it on newlines or NULs. Each
 * non-empty name goes to `take` as soon as its separator arrives. Both the name being gathered and
 * a run of empty entries are capped at longestPath().
 */
#include "cli/name_list.h"

#include <climits>

namespace cli {

namespace {

constexpr qint64 kChunk = 64 * 1024;
// Enough of a refused entry to recognise it by.
constexpr qsizetype kShownStart = 32;

} // namespace

qsizetype longestPath() {
    // PATH_MAX counts the terminating NUL, so one byte is taken off.
    return PATH_MAX - 1;
}

ListEnd readNameList(QIODevice& list, bool nulSeparated,
                     const std::function<void(const QByteArray& name)>& take, QByteArray* tooLong) {
    const char separator = nulSeparated ? '\0' : '\n';
    QByteArray chunk(kChunk, Qt::Uninitialized);
    QByteArray name;
    qsizetype emptyRun = 0;
    for (;;) {
        const qint64 got = list.read(chunk.data(), kChunk);
        // Only 0 ends the list; a short read just means more reads follow.
        if (got < 0)
            return ListEnd::ReadFailed;
        if (got == 0)
            break;
        for (qint64 at = 0; at < got; ++at) {
            const char byte = chunk.at(at);
            if (byte != separator) {
                // The length is checked before a byte is added, so a name of exactly longestPath()
                // bytes passes and one byte more stops the reading.
                if (name.size() >= longestPath()) {
                    if (tooLong)
                        *tooLong = name.left(kShownStart);
                    return ListEnd::NameTooLong;
                }
                name += byte;
                emptyRun = 0;
            } else if (!name.isEmpty()) {
                take(name);
                name.clear();
            } else if (++emptyRun > longestPath()) {
                if (tooLong)
                    tooLong->clear();
                return ListEnd::NameTooLong;
            }
        }
    }
    // A last name with no separator after it is still handed over.
    if (!name.isEmpty())
        take(name);
    return ListEnd::Complete;
}

} // namespace cli
