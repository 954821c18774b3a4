/*
 * Fake platform services that record every request in public lists and answer from queues a test
 * fills beforehand, with a cancel-like answer once a queue is empty. TestApp owns one of each fake
 * and builds the application context from them. The fakes are declared before the context, so they
 * already exist when it is built.
 */
#include "support/fake_platform.h"
#include "shell/settings.h"
#include "support/test_env.h"

namespace fakes {

platform::MsgAnswer Messages::show(const QString& text, const QString& title,
                                   platform::MsgIcon icon, platform::MsgButtons buttons,
                                   const QString& details) {
    shown.push_back({text, title, icon, buttons, details});
    if (whileShown)
        whileShown(shown.back());
    // Messages with only an Ok button answer Ok without taking a scripted answer, so the queue
    // holds answers for questions alone.
    if (buttons == platform::MsgButtons::Ok)
        return platform::MsgAnswer::Ok;
    if (answers.empty())
        return platform::MsgAnswer::No;
    const platform::MsgAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

QStringList Messages::texts() const {
    QStringList all;
    for (const ShownMessage& message : shown)
        all << message.text;
    return all;
}

QStringList Dialogs::openFiles(const QString& title, const QString& filter,
                               const QString& startFolder) {
    // The request is recorded before the queue is checked, so a cancelled dialog still shows up in
    // titles, filters and starts.
    titles << title;
    filters << filter;
    fileDialogStarts << startFolder;
    if (fileAnswers.empty())
        return {};
    QStringList answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QString Dialogs::browseForFolder(const QString& prompt, const QString& startFolder) {
    prompts << prompt;
    folderPickerStarts << startFolder;
    if (folderAnswers.empty())
        return {};
    QString answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

bool Shell::openUrl(const QUrl& url) {
    opened.push_back(url);
    return true;
}

std::optional<QString> Settings::read(const QString& app, const QString& section,
                                      const QString& key) {
    // Only the program's own app and section are kept: reads elsewhere find nothing, and writes
    // elsewhere are dropped without being recorded.
    if (app != shell::kSettingsApp || section != shell::kSettingsSection)
        return std::nullopt;
    const auto found = values.find(key);
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

void Settings::write(const QString& app, const QString& section, const QString& key,
                     const QString& value) {
    if (app != shell::kSettingsApp || section != shell::kSettingsSection)
        return;
    values[key] = value;
    writes << key + QLatin1Char('=') + value;
}

void Random::reseedFromTimeOfDay(double) {
    ++reseeds;
}

double Random::next() {
    // Every draw is counted, including the 0.5 given once the script runs out.
    ++drawsTaken;
    if (draws.empty())
        return 0.5;
    const double draw = draws.front();
    draws.pop_front();
    return draw;
}

qint64 Clock::monotonicMs() {
    // Returns the time before stepping it: with nowMs 0 and a step of 100, reads give 0, 100, 200.
    const qint64 now = nowMs;
    nowMs += stepPerReadMs;
    return now;
}

double Clock::secondsSinceMidnight() {
    return timeOfDay;
}

TestApp::TestApp(QString appFolder)
    : context{platform::Platform{messages, dialogs, shell, settings, random, clock, processes,
                                     notifications},
              appFolder.isEmpty() ? testenv::makeAppFolder() : appFolder, lifetime, true} {}

} // namespace fakes
