#pragma once
// The folder the results are saved into: remembered between runs of the program, and
// picked with the folder browser ("...").

#include "platform/platform.h"

#include <QString>

namespace results {

class OutputFolder {
  public:
    OutputFolder(platform::SettingsBackend& settings, platform::FileDialogs& dialogs);

    // The stored folder text, or the desktop folder with its trailing '/' when none was
    // ever stored. An empty text that was stored stays empty.
    QString stored() const;
    // Stores the text as it is, at every change, an empty one too.
    void store(const QString& text);

    // Asks for a folder, starting at `shownText` when that names an existing folder: its
    // path ending in one '/', or "" when the user cancelled.
    QString pick(const QString& shownText);

  private:
    platform::SettingsBackend& settings_;
    platform::FileDialogs& dialogs_;
};

} // namespace results
