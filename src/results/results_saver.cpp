#include "results/results_saver.h"
#include "results/file_copy.h"
#include "shell/error_report.h"
#include "shell/visible_text.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace results {

namespace {

// The step of "Save Results" that can fail, by the line the error report names.
enum SaveStep : int { kCopyFile = 128 };

// The longest file name the file systems in use take, in bytes.
constexpr qsizetype kLongestName = 255;

} // namespace

QString markedName(const QString& name, const QString& mark) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString base = dot < 0 ? name : name.left(dot);
    const QString tail = mark + (dot < 0 ? QString() : name.mid(dot));
    const qsizetype room = kLongestName - QFile::encodeName(tail).size();
    while (!base.isEmpty() && QFile::encodeName(base).size() > room)
        base.chop(base.size() > 1 && base.back().isLowSurrogate() ? 2 : 1);
    return base + tail;
}

QString numberedName(const QString& name, int number) {
    return markedName(name, QStringLiteral(" (%1)").arg(number));
}

namespace {

// The name to save under: a file this save already wrote is never replaced, so a later
// result of the same name takes the next number free of them. Files that were in the
// folder before are replaced as always, which keeps saving again into one folder from
// piling up numbered copies. A source name as long as the file system allows gives a
// name too long with ".mp3": it is shortened the same way.
QString freeName(const QString& displayName, const QSet<QString>& writtenBySave) {
    const QString name = markedName(displayName, QString());
    if (!writtenBySave.contains(name))
        return name;
    int number = 2;
    while (writtenBySave.contains(numberedName(name, number)))
        ++number;
    return numberedName(name, number);
}

// What a failed copy's report offers behind its details button.
QString copyDetails(const QString& name, const QString& convertedPath, const QString& folder) {
    return QStringLiteral("File: %1\nConverted file: %2\nOutput folder: %3")
        .arg(shell::visibleText(name), convertedPath, shell::visibleText(folder));
}

} // namespace

ResultsSaver::ResultsSaver(platform::MessageBoxes& messages) : messages_(messages) {}

bool SaveReport::allSaved() const {
    return !folderMissing && std::all_of(files.begin(), files.end(), [](const SavedFile& file) {
        return file.outcome == SavedFile::Outcome::Saved;
    });
}

SaveReport ResultsSaver::save(const ConvertedFiles& files, const QString& folder) {
    SaveReport report;
    if (!QFileInfo(folder).isDir()) {
        report.folderMissing = true;
        return report;
    }
    shell::Trap trap(messages_, QStringLiteral("Form2.PushButton6_Click"));
    const SourceFiles sources(files.sourcePaths());
    QSet<QString> written;
    for (qsizetype row = 0; row < files.count(); ++row) {
        SavedFile saved;
        saved.name = freeName(files.displayName(row), written);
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
            written.insert(saved.name);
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
