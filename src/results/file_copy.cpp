#include "results/file_copy.h"
#include "shell/failure.h"

#include <QFile>
#include <QSaveFile>

namespace results {

void copyFileReplacing(const QString& source, const QString& target) {
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw shell::Failure(input.errorString());
    QSaveFile output(target);
    // Never fall back to writing the target itself: that could leave it half written.
    output.setDirectWriteFallback(false);
    if (!output.open(QIODevice::WriteOnly))
        throw shell::Failure(output.errorString());
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = input.read(buffer.data(), buffer.size());
        if (got < 0)
            throw shell::Failure(input.errorString());
        if (got == 0)
            break;
        if (output.write(buffer.constData(), got) != got)
            throw shell::Failure(output.errorString());
    }
    if (!output.commit())
        throw shell::Failure(output.errorString());
}

} // namespace results
