#pragma once
// The command line of ondavell-convert: options, their checks and the help text.

#include <QString>
#include <QStringList>

namespace cli {

inline const QString kProgramName = QStringLiteral("ondavell-convert");

struct Options {
    QString bitrate;      // one of the bitrate entries, such as "192 kbps"
    QString outputFolder; // an existing folder
    bool recurse = false;
    bool quiet = false;
    QStringList paths;
};

struct CommandLine {
    enum class Action { Convert, Help, Version, UsageError };
    Action action = Action::UsageError;
    Options options;
    QString error; // one line, for a usage error
};

// The entry text for a bitrate given as a number ("192") or as the entry itself
// ("192 kbps", letter case and spaces aside); "" when it is none of the entries.
QString bitrateEntry(const QString& given);

// Reads the arguments, the program's name first. `defaultBitrate` applies without -b;
// the output folder defaults to the current folder.
CommandLine parseCommandLine(const QStringList& arguments, const QString& defaultBitrate);

QString helpText();
QString versionText();

} // namespace cli
