#pragma once
// Copying a converted file into the output folder.

#include "shell/failure.h"

#include <QString>

namespace results {

// A target that is left alone on purpose (it is write-protected): nothing was tried.
class TargetKeptBack : public shell::Failure {
  public:
    TargetKeptBack() : Failure(QStringLiteral("Permission denied")) {}
};

// Copies `source` to `target`, replacing a file already there. The copy is written to
// a temporary file beside the target and renamed into place, so a copy that fails
// leaves no partial file and leaves an existing target untouched. A target without
// its owner's write permission, or one the user may not write, is not replaced
// (TargetKeptBack, "Permission denied"), whoever runs the program. Raises
// shell::Failure with the system's reason when the copy cannot be made.
void copyFileReplacing(const QString& source, const QString& target);

} // namespace results
