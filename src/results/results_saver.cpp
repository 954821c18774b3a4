#include "results/results_saver.h"
#include "results/file_copy.h"
#include "shell/error_report.h"
#include "shell/portable_names.h"
#include "shell/visible_text.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace results {

namespace {

// The step of "Save Results" that can fail, by the line the error report names.
enum SaveStep : int { kCopyFile = 128 };

// The name to save under: a file this save already wrote is never replaced, so a later
// result of the same name takes the next number free of them. Files that were in the
// folder before are replaced as always, which keeps saving again into one folder from
// piling up numbered copies. A source name as long as the file system allows gives a
// name too long with ".mp3": it is shortened the same way. `writtenBySave` holds the
// rule's keys of the names written.
QString freeName(const QString& displayName, const QSet<QString>& writtenBySave,
                 const shell::NameRule& rule) {
    const QString name = rule.fileName(displayName);
    if (!writtenBySave.contains(rule.key(name)))
        return name;
    int number = 2;
    while (writtenBySave.contains(rule.key(rule.numbered(name, number))))
        ++number;
    return rule.numbered(name, number);
}

// What a failed copy's report offers behind its details button.
QString copyDetails(const QString& name, const QString& convertedPath, const QString& folder) {
    return QStringLiteral("File: %1\nConverted file: %2\nOutput folder: %3")
        .arg(shell::visibleText(name), convertedPath, shell::visibleText(folder));
}

} // namespace

ResultsSaver::ResultsSaver(platform::MessageBoxes& messages,
                           const platform::FileSystems& fileSystems)
    : messages_(messages), fileSystems_(fileSystems) {}

SaveReport ResultsSaver::save(const ConvertedFiles& files, const QString& folder) {
    SaveReport report;
    if (!QFileInfo(folder).isDir()) {
        report.folderMissing = true;
        return report;
    }
    shell::Trap trap(messages_, QStringLiteral("Form2.PushButton6_Click"));
    const SourceFiles sources(files.sourcePaths());
    const shell::NameRule rule = shell::NameRule::forFolder(folder, fileSystems_);
    QSet<QString> written;
    for (qsizetype row = 0; row < files.count(); ++row) {
        SavedFile saved;
        saved.name = freeName(files.displayName(row), written, rule);
        saved.target = folder + QLatin1Char('/') + saved.name;
        // A converted file that is gone fails here like any other copy.
        trap.at(kCopyFile, copyDetails(saved.name, files.path(row), folder), [&] {
            try {
                // A source saved into its own folder under its own name (a "song.mp3")
                // stays.
                if (sources.includes(saved.target))
                    throw TargetKeptBack(QStringLiteral("Is the source file"));
                copyFileReplacing(files.path(row), saved.target);
            } catch (const TargetKeptBack& kept) {
                saved.outcome = SavedFile::Outcome::KeptBack;
                saved.reason = kept.description();
                throw;
            } catch (...) {
                saved.outcome = SavedFile::Outcome::Failed;
                saved.reason = shell::describeCurrentException();
                throw;
            }
            written.insert(rule.key(saved.name));
        });
        report.files << saved;
    }
    return report;
}

SaveReport ResultsSaver::saveAll(const ConvertedFiles& files, const QString& folder) {
    const SaveReport report = save(files, folder);
    if (report.folderMissing)
        say(QStringLiteral("Output folder not exists."), platform::MsgIcon::Exclamation);
    else
        say(QStringLiteral("Done."), platform::MsgIcon::None);
    return report;
}

void ResultsSaver::say(const QString& text, platform::MsgIcon icon) {
    messages_.show(text, QStringLiteral("Ondavell"), icon, platform::MsgButtons::Ok);
}

} // namespace results
