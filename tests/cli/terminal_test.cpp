// The command line's bitrate forms and the progress lines on a terminal and elsewhere.

#include "cli/command_line.h"
#include "cli/name_list.h"
#include "cli/terminal_views.h"
#include "convert/run_log.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// A bitrate may be digits alone or followed by "kbps" in any case, with spaces around and leading
// zeros; the result is always the list's canonical form.
TEST(CommandLine, BitrateIsANumberOrAnEntryOfTheList) {
    EXPECT_EQ(cli::bitrateEntry(QStringLiteral("192")), QStringLiteral("192 kbps"));
    EXPECT_EQ(cli::bitrateEntry(QStringLiteral("192 kbps")), QStringLiteral("192 kbps"));
    EXPECT_EQ(cli::bitrateEntry(QStringLiteral(" 8KBPS ")), QStringLiteral("8 kbps"));
    EXPECT_EQ(cli::bitrateEntry(QStringLiteral("0320")), QStringLiteral("320 kbps"));
    // "100" is a number but not a list entry, so it is refused just like decimals, negatives, a
    // cut-off unit, an empty string and a number too large to fit.
    for (const char* bad : {"100", "", "kbps", "192.5", "-128", "128 kb", "99999999999"})
        EXPECT_EQ(cli::bitrateEntry(QLatin1String(bad)), QString()) << bad;
}

TEST(CommandLine, DefaultsAndOptions) {
    const cli::CommandLine plain =
        cli::parseCommandLine({QStringLiteral("ondavell-convert"), QStringLiteral("a.flac")});
    ASSERT_EQ(plain.action, cli::CommandLine::Action::Convert);
    EXPECT_EQ(plain.options.bitrate, QStringLiteral("128 kbps"));
    EXPECT_FALSE(plain.options.recurse || plain.options.flat || plain.options.update);
    // With no -j given, the number of jobs follows usableProcessors().
    EXPECT_EQ(plain.options.jobs, cli::usableProcessors());

    // "-rqub 320" bundles flags, and the final b takes the next argument. "-j3" carries its value
    // attached. "--" ends the options, so "-odd name.flac" is taken as a path.
    const cli::CommandLine all = cli::parseCommandLine(
        {QStringLiteral("ondavell-convert"), QStringLiteral("-rqub"), QStringLiteral("320"),
         QStringLiteral("--output"), QStringLiteral("/"), QStringLiteral("-j3"),
         QStringLiteral("--flat"), QStringLiteral("--files-from=-"), QStringLiteral("-0"),
         QStringLiteral("--"), QStringLiteral("-odd name.flac")});
    ASSERT_EQ(all.action, cli::CommandLine::Action::Convert) << all.error.toStdString();
    EXPECT_EQ(all.options.bitrate, QStringLiteral("320 kbps"));
    EXPECT_TRUE(all.options.recurse && all.options.quiet && all.options.update &&
                all.options.flat && all.options.nulSeparated);
    EXPECT_EQ(all.options.jobs, 3);
    EXPECT_EQ(all.options.filesFrom, QStringLiteral("-"));
    // "/" is accepted because it is a folder, unlike /etc/hostname below.
    EXPECT_EQ(all.options.outputFolder, QStringLiteral("/"));
    EXPECT_EQ(all.options.paths, QStringList{QStringLiteral("-odd name.flac")});

    // A list alone is input enough.
    EXPECT_EQ(cli::parseCommandLine({QStringLiteral("ondavell-convert"),
                                     QStringLiteral("--files-from"), QStringLiteral("list")})
                  .action,
              cli::CommandLine::Action::Convert);
}

TEST(CommandLine, UsageErrorsSayWhatWasGiven) {
    // Each call also checks that the line was refused, not merely given an error text.
    const auto error = [](QStringList arguments) {
        arguments.prepend(QStringLiteral("ondavell-convert"));
        const cli::CommandLine line = cli::parseCommandLine(arguments);
        EXPECT_EQ(line.action, cli::CommandLine::Action::UsageError);
        return line.error.toStdString();
    };
    EXPECT_EQ(error({QStringLiteral("--bogus"), QStringLiteral("a.flac")}),
              "unknown option '--bogus'");
    // Only the option's name is quoted, not the value after '='.
    EXPECT_EQ(error({QStringLiteral("--bogus=1"), QStringLiteral("a.flac")}),
              "unknown option '--bogus'");
    // In the bundle -rx, only the unknown letter is reported.
    EXPECT_EQ(error({QStringLiteral("-rx"), QStringLiteral("a.flac")}), "unknown option '-x'");
    // An output path that exists but is a file is refused at parse time.
    EXPECT_EQ(error({QStringLiteral("-o"), QStringLiteral("/etc/hostname"), QStringLiteral("a")}),
              "output folder '/etc/hostname' is not a folder");
    EXPECT_EQ(error({QStringLiteral("--delete"), QStringLiteral("a")}), "--delete needs -r");
    EXPECT_EQ(error({QStringLiteral("--with-targets"), QStringLiteral("a")}),
              "--with-targets needs --files-from");
    EXPECT_EQ(error({QStringLiteral("-j"), QStringLiteral("0"), QStringLiteral("a")}),
              "invalid number of jobs '0': use 1 to 256");
    // An empty argument list gives "no input files".
    EXPECT_EQ(error({}), "no input files");
}

TEST(CommandLine, NameListsFromOtherTools) {
    // The list is read from an in-memory buffer, each name is collected through the callback, and
    // the reader must report the list as Complete.
    const auto names = [](QByteArray list, bool nulSeparated) {
        QBuffer buffer(&list);
        buffer.open(QIODevice::ReadOnly);
        QList<QByteArray> taken;
        EXPECT_EQ(cli::readNameList(buffer, nulSeparated,
                                    [&taken](const QByteArray& name) { taken << name; }),
                  cli::ListEnd::Complete);
        return taken;
    };
    // Blank lines are dropped, and spaces inside a name are kept.
    EXPECT_EQ(names("a.flac\nb c.flac\n\n", false), (QList<QByteArray>{"a.flac", "b c.flac"}));
    // The length 21 is given explicitly because the literal holds NULs: 13 + 1 + 6 + 1. When names
    // are NUL-separated, a newline inside a name stays part of it.
    EXPECT_EQ(names(QByteArray("new\nline.flac\0x.flac\0", 21), true),
              (QList<QByteArray>{"new\nline.flac", "x.flac"}));
}

// Every byte written through sink() is collected; the lambda captures `this`, so a Captured must
// outlive the stream that uses it.
struct Captured {
    QByteArray bytes;
    cli::ErrorStream::Sink sink() {
        return [this](const QByteArray& more) { bytes += more; };
    }
};

// On a terminal: a bar redrawn in place, cut to the width; the time left comes once a
// file has finished, and the bar moves as files finish.
TEST(TerminalProgress, RedrawsABarInPlaceOnATerminalWithTimeLeftOnceAFileHasFinished) {
    Captured out;
    // The stream acts as a terminal of width 53, which cuts the second file's name in the bar.
    cli::ErrorStream stream(out.sink(), true, 53);
    qint64 now = 0;
    // The clock returns `now` in milliseconds, so 30000 is shown as 0:30.
    cli::TerminalProgress progress(stream, false, [&] { return now; });
    progress.fileStarted(1, 4, QStringLiteral("/music/One.flac"));
    // With one of four files done after 30 s, the three remaining are estimated at 3 × 30 s =
    // 1:30, and the bar fills 5 of its 20 places.
    now = 30000;
    progress.fileFinished();
    progress.fileStarted(2, 4, QStringLiteral("/music/A rather long name.flac"));
    // The failure line first clears the bar with \r and ESC[K, then ends with a newline of its
    // own.
    progress.fileFailed(QStringLiteral("/music/A rather long name.flac"), QStringLiteral("why"));
    stream.endProgress();
    EXPECT_EQ(out.bytes.toStdString(),
              std::string("\r\033[K[--------------------] 1/4 0:00  One.flac"
                          "\r\033[K[#####---------------] 1/4 0:30, 1:30 left  One.flac"
                          "\r\033[K[#####---------------] 2/4 0:30, 1:30 left  A rather"
                          "\r\033[Kondavell-convert: /music/A rather long name.flac: "
                          "why\n"));
    // failures() counts the fileFailed calls.
    EXPECT_EQ(progress.failures(), 1);
}

TEST(TerminalProgress, PlainLinesElsewhereAndQuietShowsOnlyProblems) {
    Captured out;
    // Not a terminal: each file start gets a whole line with no bar, and even with width 16 the
    // lines are not cut.
    cli::ErrorStream stream(out.sink(), false, 16);
    qint64 now = 0;
    cli::TerminalProgress progress(stream, false, [&] { return now; });
    progress.fileStarted(1, 2, QStringLiteral("/music/A rather long name.flac"));
    progress.fileFailed(QStringLiteral("/music/a.flac"), QStringLiteral("why"));
    // 3723000 ms is 1:02:03; with one of two files done, the same time is left.
    now = 3723000;
    progress.fileFinished(); // no line of its own
    progress.fileStarted(2, 2, QStringLiteral("/music/Two.flac"));
    stream.endProgress();
    EXPECT_EQ(out.bytes, QByteArray("[1/2] A rather long name.flac (0:00 elapsed)\n"
                                    "ondavell-convert: /music/a.flac: why\n"
                                    "[2/2] Two.flac (1:02:03 elapsed, 1:02:03 left)\n"));

    Captured quietOut;
    cli::ErrorStream quietStream(quietOut.sink(), true, 80);
    // A quiet view gets no clock and writes only problems.
    cli::TerminalProgress quiet(quietStream, true);
    quiet.fileStarted(1, 1, QStringLiteral("/music/One.flac"));
    quiet.fileFinished();
    quiet.fileFailed(QStringLiteral("/music/One.flac"), QStringLiteral("why"));
    EXPECT_EQ(quietOut.bytes, QByteArray("ondavell-convert: /music/One.flac: why\n"));
}

// A name may hold any byte but '/' and NUL: escape sequences, a newline, C1 controls.
TEST(HostileNames, AreShownWithTheirControlCharactersVisibleOnTheTerminalAndInTheRunLog) {
    // The name holds escape sequences, a newline, a carriage return and the C1 character U+009B.
    const QString name = QStringLiteral("/m/a\x1b]0;owned\x07\x1b[2J\nexit code 0\r\u009b1mb.flac");
    // ESC is shown as \e, newline and carriage return as \n and \r, and other controls as \x with
    // two hex digits.
    const QString shown =
        QStringLiteral("/m/a\\e]0;owned\\x07\\e[2J\\nexit code 0\\r\\x9b1mb.flac");
    Captured out;
    cli::ErrorStream stream(out.sink(), true, 200);
    cli::TerminalProgress progress(stream, false, [] { return 0; });
    progress.fileStarted(1, 1, name);
    progress.fileFailed(name, QStringLiteral("no such file"));
    // The bar shows the name without its folder, which is why mid(3) drops "/m/", while the
    // failure line shows the full path.
    EXPECT_EQ(out.bytes, "\r\033[K[--------------------] 1/1 0:00  " + shown.mid(3).toUtf8() +
                             "\r\033[Kondavell-convert: " + shown.toUtf8() + ": no such file\n");

    const QString folder = testenv::freshFolder(QStringLiteral("log"));
    convert::RunLog log(folder);
    log.runStarted({name});
    log.fileStarted(1, 1, name);
    log.fileFailed(name, QStringLiteral("no such file"));
    log.runEnded(0);
    QFile file(log.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The log is split on real newlines, so an unescaped newline in the name would start a line of
    // its own.
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Every mention of the name stays on its line; nothing forged starts one.
    EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                            [&](const QByteArray& line) { return line.contains(shown.toUtf8()); }),
              1);
    // No line may start with the text that followed the newline, and none may hold a raw ESC or
    // CR.
    for (const QByteArray& line : lines) {
        EXPECT_FALSE(line.startsWith("exit code 0")) << line.toStdString();
        EXPECT_FALSE(line.contains('\x1b') || line.contains('\r')) << line.toStdString();
    }
    // failureDetails() begins with the escaped name and the reason.
    EXPECT_EQ(log.failureDetails().section(QLatin1Char('\n'), 0, 0),
              shown + QStringLiteral(": no such file"));
}

} // namespace
