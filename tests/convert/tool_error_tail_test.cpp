// A tool's error output: read as it comes, so a talkative tool never stalls on a full
// pipe, and only its end is kept to tell why a file gave no result.

#include "convert/tool_runner.h"
#include "convert_fixtures.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

TEST(ToolErrorTail, ATalkativeToolEndsAndLeavesItsLastLinesOnly) {
    fakes::TestApp app;
    std::optional<convert::ToolOutcome> heard(std::in_place);
    convert::ToolRunner runner(app.processes, app.lifetime);
    // About 2 MB of error output, far beyond what a pipe holds, then the last word.
    const int exitCode = convertfixtures::runToEnd(
        runner, QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("i=0; while [ $i -lt 20000 ]; do echo 'noise noise noise noise noise "
                        "noise noise noise noise noise noise noise noise noise noise' >&2; "
                        "i=$((i+1)); done; printf 'the last word\\r\\n' >&2; exit 3")},
        &*heard);
    EXPECT_EQ(exitCode, 3);
    ASSERT_TRUE(heard);
    EXPECT_TRUE(heard->started);
    EXPECT_EQ(heard->exitCode, 3);
    EXPECT_LE(heard->errorTail.size(), 4096);
    EXPECT_TRUE(heard->errorTail.endsWith("the last word\r\n"));

    convertfixtures::runToEnd(runner, QStringLiteral("/nonexistent/lame"), {}, &*heard);
    ASSERT_TRUE(heard);
    EXPECT_FALSE(heard->started);
    EXPECT_EQ(heard->program, QStringLiteral("/nonexistent/lame"));
}
