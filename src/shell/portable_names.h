#pragma once
// The names a saved file or folder gets where it is written. Everywhere a name is made
// to fit the file system's length limit (the extension kept); on FAT, exFAT and NTFS,
// or when asked for, it also keeps only the characters those take and avoids their
// reserved device names, and two names that differ in letter case alone are the same.

#include "platform/file_systems.h"

#include <QString>

namespace shell {

class NameRule {
  public:
    // Linux file systems: any name of at most 255 bytes.
    static NameRule posix();
    // FAT, exFAT and NTFS: see portableName(); at most 255 UTF-16 units.
    static NameRule windows();
    // The rule for saving into `folder`. `portable` asks for the Windows one's names
    // anywhere; on a Linux file system they are still counted in bytes.
    static NameRule forFolder(const QString& folder, const platform::FileSystems& fileSystems,
                              bool portable = false);

    bool portable() const { return portable_; }

    // A file's name as saved: made portable when the rule says so, then fitted as
    // marked() fits it.
    QString fileName(const QString& wanted) const;
    // A folder's name as saved: portable when the rule says so, fitted whole.
    QString folderName(const QString& wanted) const;
    // A relative folder path ("A/B") with each of its names as folderName() gives it.
    QString folderPath(const QString& wanted) const;
    // `name` with `mark` (such as " (2)") before its extension; where that would be
    // longer than the file system takes, the part before the mark is shortened.
    QString marked(const QString& name, const QString& mark) const;
    // "01 Intro.mp3" gives "01 Intro (2).mp3", shortened as marked() does.
    QString numbered(const QString& name, int number) const;
    // What two names share when the file system takes them for the same name.
    QString key(const QString& name) const;

  private:
    NameRule(bool portable, bool countsUnits) : portable_(portable), countsUnits_(countsUnits) {}
    qsizetype length(const QString& text) const;
    QString fitted(QString base, const QString& tail) const;

    bool portable_;
    bool countsUnits_; // UTF-16 units, not bytes
};

// `name` with the characters FAT, exFAT and NTFS refuse (" * : < > ? \ | and control
// characters) as '_', without trailing dots and spaces, and with '_' after a reserved
// device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with an extension too). Never empty.
QString portableName(const QString& name);

} // namespace shell
