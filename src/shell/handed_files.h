#pragma once
// Files of the trees the user hands over (a library, its album art, the names of a list),
// where a neighbour may have put links: a link is followed only when it is the user's own
// (root's own links count as root's), and a file is read only when it is a regular file,
// opened without blocking so that a FIFO or a device swapped in never holds a run up.

#include "shell/owned_descriptor.h"

#include <QString>
#include <optional>
#include <sys/stat.h>

namespace shell {

// Why "a link of another user's" is not followed, as messages say it.
inline const QString kOthersLink = QStringLiteral("a link of another user's");

// Whether `status` (of lstat) is a link whose owner is not the user running the program.
bool isOthersLink(const struct stat& status);

// Whether the last part of `path` is a link of another user's.
bool pathIsOthersLink(const QString& path);

struct HandedFile {
    OwnedDescriptor file; // -1 when refused
    QString whyNot;       // "a link of another user's", "not a regular file", the system's
    struct stat status {};
};

// Opens `path` for reading with O_NONBLOCK and O_NOFOLLOW; a link of the user's own is
// then followed, checked to be the same link after the open. Keeps the file only when the
// open file is a regular file.
HandedFile openHandedFile(const QString& path);

} // namespace shell
