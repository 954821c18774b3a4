#pragma once
// Folder trees made by the tests, and the rows of a list.

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace scantree {

// Creates small files at the given paths below `root` (folders made as needed);
// a path ending in '/' makes just that folder.
inline void make(const QString& root, const QStringList& relativePaths) {
    for (const QString& relative : relativePaths) {
        const QString path = root + QLatin1Char('/') + relative;
        if (relative.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        QDir().mkpath(QFileInfo(path).path());
        testenv::writeFile(path, "fLaC");
    }
}

// Makes, in `folder`, a file (or a folder when `name` ends in '/') whose name holds
// `name`'s bytes as they are, valid UTF-8 or not.
inline bool makeRaw(const QString& folder, const QByteArray& name) {
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    if (name.endsWith('/'))
        return ::mkdir(path.constData(), 0755) == 0;
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return descriptor >= 0 && ::write(descriptor, "fLaC", 4) == 4 && ::close(descriptor) == 0;
}

// Puts entries beside real files that no listing may give: a FIFO and a link to a
// device, named like FLAC files. Answers whether all could be made.
inline bool makeSpecialEntries(const QString& folder) {
    return ::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.flac")).constData(), 0600) ==
               0 &&
           QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.flac")) &&
           QFile::link(folder + QStringLiteral("/pipe.flac"),
                       folder + QStringLiteral("/topipe.flac"));
}

// The text a name of bytes that are not UTF-8 decodes to, and the file of that name.
inline const QString kDecodedBadName = QString::fromUtf8("bad\xEF\xBF\xBD.flac");
inline const QByteArray kBadName = QByteArrayLiteral("bad\xff.flac");

// The texts of a list's rows, first to last.
template <class List> QStringList rows(const List& list) {
    QStringList texts;
    for (int position = 1; position <= list.rowCount(); ++position)
        texts << list.rowText(position);
    return texts;
}

// The texts with `prefix` taken off the front of each.
inline QStringList withoutPrefix(QStringList texts, const QString& prefix) {
    for (QString& text : texts)
        if (text.startsWith(prefix))
            text.remove(0, prefix.size());
    return texts;
}

} // namespace scantree
