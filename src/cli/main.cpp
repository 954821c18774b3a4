// ondavell-convert: converts FLAC files to MP3 files from a terminal, with the engine
// and the tools of Ondavell.

#include "cli/batch_convert.h"
#include "shell/path_helpers.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ondavell-convert"));
    QCoreApplication::setOrganizationName(QStringLiteral("Brastovel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ONDAVELL_VERSION));
    return cli::runProgram(QCoreApplication::arguments(), shell::applicationFolder());
}
