#pragma once
// The one error report, and the trap that numbered procedures run their steps in.

#include "platform/platform.h"
#include "shell/failure.h"

#include <QString>
#include <type_traits>
#include <utility>

namespace shell {

inline const QString kSupportAddress = QStringLiteral("support@brastovel.com");

// The report's exact text: description, CR LF, location and line, two lone CRs,
// then the request to send a screenshot.
QString composeErrorReport(const QString& description, const QString& locationTag, int line);

// `details`, when given, goes behind the report's details button.
void reportError(platform::MessageBoxes& messages, const QString& locationTag, int line,
                 const QString& description, const QString& details = {});

// Shows one plain message for a failure that escaped a procedure without a trap of
// its own; the program then goes on.
void reportUntrappedFailure(platform::MessageBoxes& messages, const QString& description);

// Runs an untrapped event handler so that an escaping failure becomes one plain
// message instead of ending the program.
template <class Step> void runGuarded(platform::MessageBoxes& messages, Step&& step) {
    try {
        std::forward<Step>(step)();
    } catch (...) {
        reportUntrappedFailure(messages, describeCurrentException());
    }
}

// Carries a trapped handler's location tag. Each step that can fail runs through at()
// with its number: a failure is reported with that number and the handler goes on with
// its next step.
class Trap {
  public:
    Trap(platform::MessageBoxes& messages, QString locationTag)
        : messages_(messages), tag_(std::move(locationTag)) {}

    // Runs one numbered step. A step that yields a value gives it back, or a
    // value-initialised one when the step failed.
    template <class Step> auto at(int line, Step&& step) -> std::invoke_result_t<Step> {
        return at(line, QString(), std::forward<Step>(step));
    }
    // The same, with `details` (what the step worked on) behind the report's details
    // button should it fail.
    template <class Step>
    auto at(int line, const QString& details, Step&& step) -> std::invoke_result_t<Step> {
        using Result = std::invoke_result_t<Step>;
        line_ = line;
        try {
            return std::forward<Step>(step)();
        } catch (...) {
            report(describeCurrentException(), details);
            if constexpr (!std::is_void_v<Result>)
                return Result{};
        }
    }

  private:
    void report(const QString& description, const QString& details);

    platform::MessageBoxes& messages_;
    QString tag_;
    int line_ = 0;
};

} // namespace shell
