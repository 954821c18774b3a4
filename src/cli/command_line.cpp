#include "cli/command_line.h"
#include "convert/bitrate_choice.h"
#include "shell/named_paths.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace cli {

QString bitrateEntry(const QString& given) {
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,4})\\s*(kbps)?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(given);
    if (!match.hasMatch())
        return {};
    const QString entry = QString::number(match.captured(1).toInt()) + QStringLiteral(" kbps");
    return convert::bitrateEntries().contains(entry) ? entry : QString();
}

namespace {

CommandLine usageError(const QString& error) {
    CommandLine line;
    line.error = error;
    return line;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QString& defaultBitrate) {
    QCommandLineParser parser;
    const QCommandLineOption bitrate({QStringLiteral("b"), QStringLiteral("bitrate")}, {},
                                     QStringLiteral("KBPS"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, {},
                                    QStringLiteral("FOLDER"));
    const QCommandLineOption recurse({QStringLiteral("r"), QStringLiteral("recursive")}, {});
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")}, {});
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version(QStringLiteral("version"), {});
    parser.addOptions({bitrate, output, recurse, quiet, help, version});
    if (!parser.parse(arguments))
        return usageError(parser.errorText());

    CommandLine line;
    if (parser.isSet(help) || parser.isSet(version)) {
        line.action = parser.isSet(help) ? CommandLine::Action::Help : CommandLine::Action::Version;
        return line;
    }
    Options& options = line.options;
    options.bitrate = parser.isSet(bitrate) ? bitrateEntry(parser.value(bitrate)) : defaultBitrate;
    if (options.bitrate.isEmpty())
        return usageError(QStringLiteral("invalid bitrate '%1': use one of %2")
                              .arg(parser.value(bitrate), convert::bitrateEntries()
                                                              .join(QStringLiteral(" "))
                                                              .remove(QStringLiteral(" kbps"))));
    options.outputFolder = parser.isSet(output) ? parser.value(output) : QDir::currentPath();
    if (shell::isRefusedName(options.outputFolder))
        return usageError(QStringLiteral("output folder '%1' is not a valid UTF-8 name")
                              .arg(shell::refusedNameShown(options.outputFolder)));
    if (!QFileInfo(options.outputFolder).isDir())
        return usageError(
            QStringLiteral("output folder '%1' does not exist").arg(options.outputFolder));
    options.recurse = parser.isSet(recurse);
    options.quiet = parser.isSet(quiet);
    options.paths = parser.positionalArguments();
    if (options.paths.isEmpty())
        return usageError(QStringLiteral("no input files"));
    line.action = CommandLine::Action::Convert;
    return line;
}

QString versionText() {
    return kProgramName + QLatin1Char(' ') + QStringLiteral(ONDAVELL_VERSION) + QLatin1Char('\n');
}

} // namespace cli
