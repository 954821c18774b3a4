#pragma once
// bench_window_run in two halves: the measuring side runs inside the program's own process
// (window_run_child.cpp), the driving side starts it under Xvfb and compares
// (bench_window_run.cpp). They share the clock, the way the child learns what to do, and
// the report it leaves behind.

#include <QByteArray>
#include <chrono>

namespace windowbench {

// Both processes read the same monotonic clock, so moments compare across them.
inline qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Set only in the child's environment: what to measure, and the file to report into.
inline constexpr char kModeVariable[] = "BENCH_WINDOW_MODE";
inline constexpr char kReportVariable[] = "BENCH_WINDOW_REPORT";

// The child's modes.
inline constexpr char kRunMode[] = "run";         // files given as arguments: click, measure
inline constexpr char kStartupMode[] = "startup"; // the program, until its first paint
inline constexpr char kBareMode[] = "bare";       // a bare Qt window, until its first paint

bool isChild();
int runChild(int argc, char** argv);

} // namespace windowbench
