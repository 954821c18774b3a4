#pragma once
// The converted files of the last run as the results hold them: a display name and a
// path for each row, and the run folder they live in until they are discarded.

#include "shell/converted_file.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace results {

class ConvertedFiles {
  public:
    // Removes a run folder with what is left in it; never fails.
    using FolderRemoval = std::function<void(const QString& folder)>;

    explicit ConvertedFiles(FolderRemoval removeRunFolder);

    // Takes over a run's files in place of the last run's.
    void take(const shell::ConvertedBatch& batch);

    qsizetype count() const { return paths_.size(); }
    bool isEmpty() const { return paths_.isEmpty(); }
    // By row from 0; "" for a row that does not exist.
    QString displayName(qsizetype row) const { return names_.value(row); }
    QString path(qsizetype row) const { return paths_.value(row); }
    const QStringList& displayNames() const { return names_; }
    const QStringList& paths() const { return paths_; }
    // The files the rows were converted from.
    const QStringList& sourcePaths() const { return sourcePaths_; }

    // Deletes the files that still exist and then the run folder. A file already gone
    // is passed over without a word, and nothing here reports a failure: a file that
    // cannot be deleted stays. The rows stay as they are until the next run.
    void discard();

  private:
    FolderRemoval removeRunFolder_;
    QString runFolder_;
    QStringList names_;
    QStringList paths_;
    QStringList sourcePaths_;
};

} // namespace results
