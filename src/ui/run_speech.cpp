/*
 * Builds what a run speaks and shows. Each file's start is announced and set as the progress bar's
 * description, and the run's end clears both. A summary of converted against tried files goes to a
 * desktop notification when the program is not in front.
 */
#include "ui/run_speech.h"
#include "ui/accessibility.h"

#include <QFileInfo>
#include <QWidget>

namespace ui {

QString convertedSummary(const convert::RunReport& report) {
    const int converted = int(report.batch.files.size());
    const int failed = int(report.failures().size());
    // Tried counts only batch files plus failures: 4 converted and 1 failed gives "Converted 4 of
    // 5 files, 1 failed", and one tried file takes the singular.
    const int tried = converted + failed;
    QString text = tried == 1 ? QStringLiteral("Converted %1 of %2 file")
                              : QStringLiteral("Converted %1 of %2 files");
    text = text.arg(converted).arg(tried);
    if (failed > 0)
        text += QStringLiteral(", %1 failed").arg(failed);
    return text;
}

void RunSpeech::fileStarted(int position, int count, const QString& source) {
    const QString text = QStringLiteral("Converting file %1 of %2: %3")
                             .arg(position)
                             .arg(count)
                             .arg(QFileInfo(source).fileName());
    progressBar_.setAccessibleDescription(text);
    announcer_.announce(text);
}

void RunSpeech::runFinished(const convert::RunReport&) {
    // The results window tells how the run went; a file begun a moment ago is old news.
    announcer_.dropWaiting();
    progressBar_.setAccessibleDescription(QString());
}

void RunEndNotice::runFinished(const convert::RunReport& report) {
    if (!programInFront_())
        notifications_.notify(QStringLiteral("Conversion finished"), convertedSummary(report));
}

} // namespace ui
