#include "cli/deep_folders.h"
#include "shell/named_paths.h"

#include <QFile>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

class DeepWalk {
  public:
    QStringList files;

    void walk(int folder, const QString& path) {
        struct stat status {};
        if (::fstat(folder, &status) != 0 ||
            entered_.contains({quint64(status.st_dev), quint64(status.st_ino)}))
            return;
        entered_.insert({quint64(status.st_dev), quint64(status.st_ino)});
        DIR* listing = ::fdopendir(::dup(folder));
        if (!listing)
            return;
        QStringList subfolders;
        while (const dirent* entry = ::readdir(listing)) {
            const QString name = shell::nameFromBytes(QByteArray(entry->d_name));
            if (shell::isRefusedName(name) || name.startsWith(QLatin1Char('.')) ||
                name.startsWith(QLatin1Char('~')))
                continue;
            if (::fstatat(folder, entry->d_name, &status, 0) != 0)
                continue;
            if (S_ISDIR(status.st_mode))
                subfolders << name;
            else if (S_ISREG(status.st_mode) &&
                     name.endsWith(QStringLiteral(".flac"), Qt::CaseInsensitive))
                files << path + QLatin1Char('/') + name;
        }
        ::closedir(listing);
        for (const QString& name : std::as_const(subfolders)) {
            const int below = ::openat(folder, QFile::encodeName(name).constData(), kFolderFlags);
            if (below < 0)
                continue;
            walk(below, path + QLatin1Char('/') + name);
            ::close(below);
        }
    }

  private:
    QSet<QPair<quint64, quint64>> entered_;
};

} // namespace

QStringList flacFilesBelowLongPath(const QString& folder) {
    int current = ::open("/", kFolderFlags);
    for (const QString& name : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (current < 0)
            break;
        const int next = ::openat(current, QFile::encodeName(name).constData(), kFolderFlags);
        ::close(current);
        current = next;
    }
    if (current < 0)
        return {};
    DeepWalk deep;
    deep.walk(current, folder);
    ::close(current);
    return deep.files;
}

} // namespace cli
