// ondavell-convert: converts FLAC files to MP3 files from a terminal, with the engine
// and the tools of Ondavell.

#include "cli/batch_convert.h"
#include "shell/named_paths.h"
#include "shell/path_helpers.h"

#include <QCoreApplication>
#include <csignal>
#include <optional>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ondavell-convert"));
    QCoreApplication::setOrganizationName(QStringLiteral("Brastovel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ONDAVELL_VERSION));
    // A reader that goes away (`| head -1`) ends only the lines, never the conversion.
    std::signal(SIGPIPE, SIG_IGN);
    // Names that are not UTF-8 come marked, so that no decoded text stands in for them.
    const QStringList arguments =
        QStringList{QCoreApplication::arguments().value(0)} + shell::programArguments(argc, argv);
    cli::ConvertProgram program(arguments, shell::applicationFolder());
    if (const std::optional<int> status = program.start())
        return *status;
    QCoreApplication::exec();
    return program.ended();
}
