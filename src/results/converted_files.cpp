/*
 * Keeps the last run's converted files as three parallel lists, one entry per row, and their run
 * folder; discard deletes the files and hands the folder to the removal function given at
 * construction.
 */
#include "results/converted_files.h"
#include "shell/path_helpers.h"

namespace results {

ConvertedFiles::ConvertedFiles(FolderRemoval removeRunFolder)
    : removeRunFolder_(std::move(removeRunFolder)) {}

void ConvertedFiles::take(const shell::ConvertedBatch& batch) {
    runFolder_ = batch.runFolder;
    // All three lists are refilled together, so a row's name, path and source share one index.
    names_.clear();
    paths_.clear();
    sourcePaths_.clear();
    for (const shell::ConvertedFile& file : batch.files) {
        names_ << file.displayName;
        paths_ << file.path;
        sourcePaths_ << file.sourcePath;
    }
}

void ConvertedFiles::discard() {
    for (const QString& file : std::as_const(paths_)) {
        if (shell::fileExists(file))
            shell::deleteFileQuietly(file);
    }
    // Before any take the folder is empty, and nothing is removed.
    if (!runFolder_.isEmpty())
        removeRunFolder_(runFolder_);
}

} // namespace results
