#pragma once
// The sources of a terminal run, in the order given: files named one by one, the FLAC
// files of folder trees (-r) and the names of a list (--files-from), each with the
// folder it keeps below the output folder.

#include "cli/command_line.h"
#include "cli/target_plan.h"

#include <QList>
#include <functional>

namespace cli {

// Hears each name that is passed over, shown as it may be printed, and why.
using PassedOver = std::function<void(const QString& shown, const QString& reason)>;

// `failed` hears each name that cannot be converted at all: a path longer than the
// system takes, or a list's entry longer than that (the rest of the list is not read).
QList<Source> gatherSources(const Options& options, const PassedOver& passedOver,
                            const PassedOver& failed);

} // namespace cli
