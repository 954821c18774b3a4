/*
 * Turns failures into text for the user. describeCurrentException classifies the exception in
 * flight, composeErrorReport builds the numbered report, and Trap::report sends it with the line
 * that the last at() recorded.
 */
#include "shell/error_report.h"

#include <exception>

namespace shell {

QString describeCurrentException() {
    try {
        // Rethrowing is how the active exception is inspected, so this must be called from inside
        // a catch block. Exception types it does not know give an empty text.
        throw;
    } catch (const Failure& failure) {
        return failure.description();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QString();
    }
}

QString composeErrorReport(const QString& description, const QString& locationTag, int line) {
    return description + QStringLiteral("\r\n") + QStringLiteral("in Ondavell11/7/2013.") +
           locationTag + QLatin1Char(' ') + QStringLiteral("at line ") + QString::number(line) +
           QStringLiteral("\r\r") + QStringLiteral("Please email screenshot of this message to ") +
           kSupportAddress;
}

void reportError(platform::MessageBoxes& messages, const QString& locationTag, int line,
                 const QString& description, const QString& details) {
    messages.showErrorReport(composeErrorReport(description, locationTag, line), description,
                             details);
}

void reportUntrappedFailure(platform::MessageBoxes& messages, const QString& description) {
    QString text = QStringLiteral("Ondavell could not finish the last action and skipped it.");
    // An empty description leaves only the opening sentence.
    if (!description.isEmpty())
        text += QStringLiteral("\r\n") + description;
    messages.show(text, QStringLiteral("Ondavell"), platform::MsgIcon::Exclamation,
                  platform::MsgButtons::Ok);
}

void Trap::report(const QString& description, const QString& details) {
    // line_ holds the number of the step that was running when the failure happened.
    reportError(messages_, tag_, line_, description, details);
}

} // namespace shell
