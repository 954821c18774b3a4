#pragma once
// Which termination signal ended the run, for the exit status (128 + its number).

namespace cli {

// Call after shell::Lifetime::endOnTerminationSignals(): the signal's number is noted
// and the signal is then handled as before.
void recordTerminationSignals();

// 128 + the number of the signal that came, or 1 when none was noted.
int signalExitStatus();

} // namespace cli
