#pragma once
// The folders below the output folder, walked one name at a time from the output folder
// itself: each is opened without following a link, made when it is missing, and saved
// into through its descriptor. A link on the way is followed only when it is the user's
// own, so that a neighbour's link in a shared folder never steers a save elsewhere.

#include "shell/owned_descriptor.h"

#include <QString>
#include <optional>
#include <sys/types.h>

namespace cli {

// An open folder, closed when this goes.
using OpenFolder = shell::OwnedDescriptor;

class OutputTree {
  public:
    explicit OutputTree(QString outputFolder) : outputFolder_(std::move(outputFolder)) {}

    // The folder `below` the output folder ("A/B"; "" for the output folder itself),
    // made as needed. Raises shell::Failure with the system's reason when a folder
    // cannot be opened or made (shell::SystemFailure; ENODEV when the output folder is
    // on another device than when it was first opened: its card went), and when a name
    // on the way is a link of another user's.
    OpenFolder open(const QString& below) const;
    // Whether the folder `below` is there and reached without a link of another user's;
    // nothing is made.
    bool reaches(const QString& below) const;

  private:
    OpenFolder walk(const QString& below, bool make) const;

    QString outputFolder_;
    mutable std::optional<dev_t> rootDevice_; // the output folder's, once opened
};

} // namespace cli
