#pragma once
// ondavell-convert as a real process: the built program with the real ffmpeg and lame,
// run with no display of any kind, in a work folder of its own.

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace clitest {

inline QString convertProgram() {
    return testenv::builtAppFolder() + QStringLiteral("/ondavell-convert");
}

inline QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

struct Outcome {
    int exitCode = -1;
    QStringList errorLines;
    // The progress lines without their times: "[2/3] A/Album/Song.flac".
    QStringList progress() const {
        QStringList lines;
        for (const QString& line : errorLines.filter(QStringLiteral("] ")))
            lines << line.section(QStringLiteral(" ("), 0, -2);
        return lines;
    }
    // What the program said, for a failing check's message.
    std::string shown() const { return errorLines.join(QLatin1Char('\n')).toStdString(); }
};

struct ConvertProgram : testing::Test {
    QString temp = testenv::freshFolder(QStringLiteral("temp"));
    QString work = testenv::freshFolder(QStringLiteral("work"));

    // No display of any kind: the program must need none.
    void prepare(QProcess& process, const QString& program, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("TEMP"), temp);
        environment.insert(QStringLiteral("CONVERT"), convertProgram());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(program, arguments);
    }

    // Sources of these names below the work folder, each `seconds` long.
    void makeFlacs(const QStringList& names, double seconds) {
        for (const QString& name : names) {
            const QString path = work + QLatin1Char('/') + name;
            QDir().mkpath(QFileInfo(path).path());
            EXPECT_TRUE(testenv::makeFlac(path, seconds)) << name.toStdString();
        }
    }

    // A tone of `seconds` as an MP3 at `path`, with ffmpeg's further `options`.
    static void makeMp3(const QString& path, double seconds, const QStringList& options = {}) {
        testenv::runTool(QStringLiteral("ffmpeg"),
                         QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                     QStringLiteral("error"), QStringLiteral("-f"),
                                     QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("sine=duration=%1").arg(seconds)} +
                             options + QStringList{path});
    }

    Outcome run(const QStringList& arguments) { return runProgram(convertProgram(), arguments); }

    // A copy of the program beside stand-in tools (the program finds its tools beside
    // itself): ffmpeg decodes nothing, lame writes the MP3 file `mp3` as its output.
    QString standInApp(const QString& mp3) {
        const QString app = testenv::makeAppFolder({.tools = false});
        EXPECT_TRUE(QFile::copy(convertProgram(), app + QStringLiteral("/ondavell-convert")));
        QFile::setPermissions(app + QStringLiteral("/ondavell-convert"),
                              QFile::ReadOwner | QFile::ExeOwner);
        for (const auto& [tool, body] :
             {std::pair{"ffmpeg", QStringLiteral("cat >/dev/null\n")},
              std::pair{"lame",
                        QStringLiteral("for out; do :; done; cat >/dev/null; cat '%1' > \"$out\"\n")
                            .arg(mp3)}}) {
            const QString path = app + QLatin1Char('/') + QLatin1String(tool);
            testenv::writeFile(path, "#!/bin/sh\n" + body.toUtf8());
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        }
        return app;
    }

    // A bash script in the work folder, for names no QString can carry ($'\xff') and
    // for what surrounds the program; $CONVERT is the program.
    Outcome runScript(const QString& script) {
        return runProgram(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    }

    Outcome runProgram(const QString& program, const QStringList& arguments) {
        QProcess process;
        prepare(process, program, arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        Outcome result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.errorLines = QString::fromUtf8(process.readAllStandardError())
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return result;
    }

    static QString probe(const QString& file, const QString& entry) {
        return QString::fromUtf8(
                   testenv::runTool(QStringLiteral("ffprobe"),
                                    {QStringLiteral("-v"), QStringLiteral("error"),
                                     QStringLiteral("-show_entries"), entry, QStringLiteral("-of"),
                                     QStringLiteral("default=nw=1:nk=1"), file}))
            .trimmed();
    }
};

} // namespace clitest
