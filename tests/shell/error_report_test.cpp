/*
 * Checks the error-report helpers against a fake message sink that records the title, icon,
 * buttons and text of each message. composeErrorReport joins a description, a location and a line
 * number into fixed text with \r\n and \r\r breaks, and reportError shows that text as a warning
 * with one OK button. Trap runs numbered steps in order: a step that throws is reported with its
 * own line and yields a default value, and the next step still runs. runGuarded catches a failure
 * that escapes a handler and shows a single fixed message instead.
 */
#include "shell/error_report.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>
#include <stdexcept>

using platform::MsgButtons;
using platform::MsgIcon;

// The text holds the description, then \r\n, the location and line, then \r\r and the contact
// line.
TEST(ErrorReport, ComposesTheExactText) {
    EXPECT_EQ(shell::composeErrorReport(QStringLiteral("File not found"),
                                        QStringLiteral("Form1.PushButton1_Click"), 112),
              QStringLiteral("File not found\r\nin Ondavell11/7/2013.Form1.PushButton1_Click at "
                             "line 112\r\rPlease email screenshot of this message to ") +
                  shell::kSupportAddress);
    // An empty description still gives the line break and the location line.
    EXPECT_TRUE(
        shell::composeErrorReport(QString(), QStringLiteral("Bit.changeKBPS"), 100)
            .startsWith(QStringLiteral("\r\nin Ondavell11/7/2013.Bit.changeKBPS at line 100\r\r")));
}

TEST(ErrorReport, ShowsAModalWarningWithOneOkButton) {
    fakes::Messages messages;
    shell::reportError(messages, QStringLiteral("Form1.PushButton4_Click"), 100,
                       QStringLiteral("Oops"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Application Error"));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::Ok);
    // "Oops\r\nin …100\r\rPlease…" splits on '\r' into four parts: "Oops", the location line, an
    // empty part, and the contact line.
    EXPECT_EQ(messages.shown[0].text.split(QLatin1Char('\r')).size(), 4);
}

TEST(Trap, ReportsEachFailureWithItsLineAndGoesOnWithTheNextStep) {
    fakes::Messages messages;
    shell::Trap trap(messages, QStringLiteral("Form1.PushButton3_Click"));
    QStringList ran;
    trap.at(100, [&] { ran << QStringLiteral("100"); });
    trap.at(102, [&] { throw shell::Failure(QStringLiteral("Path not found")); });
    trap.at(104, [&] { ran << QStringLiteral("104"); });
    // A step that throws gives back a default-constructed value, 0 for int.
    const int value = trap.at(106, [&]() -> int { throw std::runtime_error("bad"); });
    // A step that does not throw gives back its own result.
    const QString text = trap.at(108, [] { return QStringLiteral("kept"); });
    // A thrown value that is not an exception still gets reported, with an empty description.
    trap.at(110, [] { throw 42; });

    EXPECT_EQ(ran, QStringList({QStringLiteral("100"), QStringLiteral("104")}));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(text, QStringLiteral("kept"));
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Path not found\r\n")));
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("PushButton3_Click at line 102\r")));
    EXPECT_TRUE(messages.shown[1].text.startsWith(QStringLiteral("bad\r\n")));
    EXPECT_TRUE(messages.shown[1].text.contains(QStringLiteral("at line 106\r")));
    // A failure that carries no text is reported with an empty description.
    EXPECT_TRUE(messages.shown[2].text.startsWith(QStringLiteral("\r\nin Ondavell")));
    EXPECT_TRUE(messages.shown[2].text.contains(QStringLiteral("at line 110\r")));
}

TEST(Trap, GuardedHandlersTurnAnEscapingFailureIntoOnePlainMessage) {
    fakes::Messages messages;
    QStringList ran;
    // The failure ends the handler where it happened and goes no further than the guard.
    EXPECT_NO_THROW(shell::runGuarded(messages, [&] {
        ran << QStringLiteral("before");
        // The throw ends the handler, so "after" is never appended.
        throw shell::InvalidArgument();
        ran << QStringLiteral("after");
    }));
    EXPECT_EQ(ran, QStringList{QStringLiteral("before")});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Ondavell"));
    // The fixed sentence is followed by the description of the failure.
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("Ondavell could not finish the last action and skipped it.\r\n"
                             "Invalid procedure call or argument"));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);

    // A handler that ends normally shows nothing.
    shell::runGuarded(messages, [&] { ran << QStringLiteral("fine"); });
    // The count staying at 1 shows the second call added nothing.
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(ran.last(), QStringLiteral("fine"));
}
