#pragma once
// bench_window_run in two halves: the measuring side runs inside the program's own process
// (window_run_child.cpp, built as bench_program), the driving side starts it under Xvfb
// and compares (bench_window_run.cpp). The clock, the modes and the report are shared
// with the bare window (window_probe.h).

#include "window_probe.h"

namespace windowbench {

// For the scan mode: the folder to answer the folder picker with, and the rows it gives.
inline constexpr char kScanFolderVariable[] = "BENCH_SCAN_FOLDER";
inline constexpr char kScanRowsVariable[] = "BENCH_SCAN_ROWS";

} // namespace windowbench
