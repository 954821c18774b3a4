#pragma once
// Folder trees made by the tests, and the rows of a list.

#include "support/test_env.h"
#include "ui/controls.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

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

inline QStringList rows(const ui::ListView& list) {
    QStringList texts;
    for (int position = 1; position <= list.rowCount(); ++position)
        texts << list.rowText(position);
    return texts;
}

// The rows with `prefix` taken off the front of each.
inline QStringList relativeRows(const ui::ListView& list, const QString& prefix) {
    QStringList texts = rows(list);
    for (QString& text : texts)
        if (text.startsWith(prefix))
            text.remove(0, prefix.size());
    return texts;
}

inline QStringList sorted(QStringList texts) {
    texts.sort();
    return texts;
}

} // namespace scantree
