#pragma once
// Folder trees made by the tests, and the rows of a list.

#include "support/test_env.h"
#include "ui/controls.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <memory>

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

// Once the first row is in, replaces `folder` by a plain file, so that a scan which
// collected it before fails when it comes to list it.
inline void breakFolderAfterFirstRow(ui::ListView& list, const QString& folder) {
    auto replaced = std::make_shared<bool>(false);
    QObject::connect(list.model(), &QAbstractItemModel::rowsInserted, &list, [folder, replaced] {
        if (*replaced)
            return;
        *replaced = true;
        QDir(folder).removeRecursively();
        testenv::writeFile(folder, "not a folder");
    });
}

inline QStringList sorted(QStringList texts) {
    texts.sort();
    return texts;
}

} // namespace scantree
