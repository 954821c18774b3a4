/*
 * Turns the program's arguments into a CommandLine. A Qt parser reads the options, and each value
 * is then checked in turn; the first problem ends the parse as a usage error carrying one line of
 * text. Help and version are answered before any other check. Bitrates are brought to one of the
 * engine's entries, and the jobs default to the processors this process may use. targetSettings
 * and versionText give the strings that the manifest records and that --version prints.
 */
#include "cli/command_line.h"
#include "cli/mp3_options.h"
#include "cli/name_list.h"
#include "convert/bitrate_choice.h"
#include "shell/named_paths.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sched.h>

namespace cli {

// One to four digits, an optional "kbps", and spaces around them, in any letter case. The digits
// go through toInt, so leading zeros drop: "0192 KBPS" becomes "192 kbps". That text must then be
// one of the engine's entries, or the result is empty.
QString bitrateEntry(const QString& given) {
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,4})\\s*(kbps)?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(given);
    if (!match.hasMatch())
        return {};
    const QString entry = QString::number(match.captured(1).toInt()) + QStringLiteral(" kbps");
    return convert::bitrateEntries().contains(entry) ? entry : QString();
}

// Counts the processors in this process's affinity mask, so a process held to two of eight
// processors gets 2. When the call fails, the count is 1.
int usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

namespace {

CommandLine usageError(const QString& error) {
    CommandLine line;
    line.error = error;
    return line;
}

// The first argument that named an option the parser does not know, as it was given
// ("--bogus", "-x"), so the message quotes what the user typed.
QString unknownOptionAsGiven(const QStringList& arguments, const QStringList& unknownNames) {
    // mid(1) skips the program's name, and nothing after "--" is an option. For a long option only
    // the part before '=' is compared, so "--bogus=3" gives "--bogus". A short cluster such as
    // "-rx" is checked letter by letter and gives "-x". When no argument matches, the parser's
    // first unknown name is used as it stands.
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QStringLiteral("--"))
            break;
        if (argument.startsWith(QStringLiteral("--"))) {
            const QString name = argument.mid(2).section(QLatin1Char('='), 0, 0);
            if (unknownNames.contains(name))
                return QStringLiteral("--") + name;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            for (const QChar letter : argument.mid(1)) {
                if (unknownNames.contains(QString(letter)))
                    return QStringLiteral("-") + letter;
            }
        }
    }
    return unknownNames.value(0);
}

// A folder that is not there yet is made when the run begins.
QString outputFolderProblem(const QString& folder) {
    // Only something present that is not a folder is refused; an empty result means the folder may
    // be used or made.
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return QStringLiteral("output folder '%1' is not a folder").arg(folder);
    return {};
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption bitrate({QStringLiteral("b"), QStringLiteral("bitrate")}, {},
                                     QStringLiteral("KBPS"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, {},
                                    QStringLiteral("FOLDER"));
    const QCommandLineOption recurse({QStringLiteral("r"), QStringLiteral("recursive")}, {});
    const QCommandLineOption flat(QStringLiteral("flat"), {});
    const QCommandLineOption update({QStringLiteral("u"), QStringLiteral("update")}, {});
    const QCommandLineOption deleteGone(QStringLiteral("delete"), {});
    const QCommandLineOption list(QStringLiteral("list"), {});
    const QCommandLineOption withTargets(QStringLiteral("with-targets"), {});
    const QCommandLineOption jobs({QStringLiteral("j"), QStringLiteral("jobs")}, {},
                                  QStringLiteral("N"));
    const QCommandLineOption filesFrom(QStringLiteral("files-from"), {}, QStringLiteral("FILE"));
    const QCommandLineOption nul({QStringLiteral("0"), QStringLiteral("null")}, {});
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")}, {});
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version(QStringLiteral("version"), {});
    parser.addOptions({bitrate, output, recurse, flat, update, deleteGone, list, withTargets, jobs,
                       filesFrom, nul, quiet, help, version});
    const QCommandLineOption safeNames(QStringLiteral("safe-names"), {});
    parser.addOption(safeNames);
    parser.addOptions(mp3Options());
    // An unknown option gets a message quoting what was typed; any other parse error, such as a
    // missing value, uses the parser's own text.
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty())
            return usageError(
                QStringLiteral("unknown option '%1'")
                    .arg(unknownOptionAsGiven(arguments, parser.unknownOptionNames())));
        return usageError(parser.errorText());
    }

    CommandLine line;
    // Help comes before version, and both skip every later check, so --help still answers beside
    // an invalid -j or a missing input.
    if (parser.isSet(help) || parser.isSet(version)) {
        line.action = parser.isSet(help) ? CommandLine::Action::Help : CommandLine::Action::Version;
        return line;
    }
    Options& options = line.options;
    // An invalid -b value makes bitrateEntry return empty, which the next check catches. The hint
    // strips " kbps" from the list, so "128 kbps 192 kbps" is shown as "128 192".
    options.bitrate = parser.isSet(bitrate) ? bitrateEntry(parser.value(bitrate)) : kDefaultBitrate;
    if (options.bitrate.isEmpty())
        return usageError(QStringLiteral("invalid bitrate '%1': use one of %2")
                              .arg(parser.value(bitrate), convert::bitrateEntries()
                                                              .join(QStringLiteral(" "))
                                                              .remove(QStringLiteral(" kbps"))));
    options.outputFolder = parser.isSet(output) ? parser.value(output) : QDir::currentPath();
    if (shell::isRefusedName(options.outputFolder))
        return usageError(QStringLiteral("output folder '%1' is not a valid UTF-8 name")
                              .arg(shell::refusedNameShown(options.outputFolder)));
    if (const QString problem = outputFolderProblem(options.outputFolder); !problem.isEmpty())
        return usageError(problem);
    // toInt fails on text such as "4x" or "", which leaves number false. Only 1 to 256 jobs are
    // accepted.
    options.jobs = usableProcessors();
    if (parser.isSet(jobs)) {
        bool number = false;
        options.jobs = parser.value(jobs).toInt(&number);
        if (!number || options.jobs < 1 || options.jobs > 256)
            return usageError(QStringLiteral("invalid number of jobs '%1': use 1 to 256")
                                  .arg(parser.value(jobs)));
    }
    options.recurse = parser.isSet(recurse);
    options.flat = parser.isSet(flat);
    options.update = parser.isSet(update);
    options.deleteGone = parser.isSet(deleteGone);
    options.list = parser.isSet(list);
    options.withTargets = parser.isSet(withTargets);
    options.quiet = parser.isSet(quiet);
    options.filesFrom = parser.value(filesFrom);
    options.nulSeparated = parser.isSet(nul);
    options.safeNames = parser.isSet(safeNames);
    options.paths = parser.positionalArguments();
    // Giving --files-from is enough input without any paths.
    if (options.paths.isEmpty() && !parser.isSet(filesFrom))
        return usageError(QStringLiteral("no input files"));
    if (const QString problem = readMp3Options(parser, options); !problem.isEmpty())
        return usageError(problem);
    // Only a whole selection tells which sources are gone.
    if (options.deleteGone && !options.recurse)
        return usageError(QStringLiteral("--delete needs -r"));
    // This checks the value, not isSet, so an empty --files-from value counts as none.
    if (options.withTargets && options.filesFrom.isEmpty())
        return usageError(QStringLiteral("--with-targets needs --files-from"));
    // The action stays UsageError on every earlier return, and is set to Convert only once all
    // checks have passed.
    line.action = CommandLine::Action::Convert;
    return line;
}

QString targetSettings(const Options& options) {
    const convert::Mp3Choices& mp3 = options.mp3;
    // A VBR quality replaces the bitrate word when set. For example, 192 kbps with id3v2Version 3
    // and no ID3v1 gives "bitrate=192 kbps id3=2.3 no-id3v1". The art size is added only when it
    // is above zero.
    QString settings = mp3.vbrQuality ? QStringLiteral("vbr=%1").arg(*mp3.vbrQuality)
                                      : QStringLiteral("bitrate=") + options.bitrate;
    settings += QStringLiteral(" id3=2.%1").arg(mp3.id3v2Version);
    if (!mp3.id3v1)
        settings += QStringLiteral(" no-id3v1");
    if (mp3.embedFolderArt)
        settings += QStringLiteral(" embed-art");
    if (mp3.artSize > 0)
        settings += QStringLiteral(" art-size=%1").arg(mp3.artSize);
    return settings;
}

QString versionText() {
    // The version comes from the ONDAVELL_VERSION macro, and the line ends with a newline for
    // direct printing.
    return kProgramName + QLatin1Char(' ') + QStringLiteral(ONDAVELL_VERSION) + QLatin1Char('\n');
}

} // namespace cli
