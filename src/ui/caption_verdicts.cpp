/*
 * Keeps verdicts keyed by a control look's digest, in memory and in a cache file tied to the
 * digest of the whole application look. The constructor loads the file through readOwnFile and
 * parse. remember arms a zero-interval timer so that a burst of verdicts is written once, by save,
 * when the event loop next runs. save writes the whole table to a fresh file renamed over the old.
 * applicationLook makes the look digest.
 */
#include "ui/caption_verdicts.h"
#include "shell/owned_descriptor.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPalette>
#include <QStandardPaths>
#include <QStyle>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ui {

namespace {

// The first line; a change of what a verdict means changes its number.
constexpr char kFirstLine[] = "ondavell caption verdicts 1";
// Far more than a window's verdicts take (about 45 bytes each).
constexpr qint64 kLargest = 64 * 1024;
// The length of a SHA-1 digest in hex, as applicationLook makes it; only lowercase hex passes
// below.
constexpr int kDigestLength = 40;

bool isDigest(const QByteArray& text) {
    if (text.size() != kDigestLength)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The file's content when it is a regular file of the user's own, small enough.
std::optional<QByteArray> readOwnFile(const QString& path) {
    // O_NOFOLLOW refuses a link at the name and O_NONBLOCK keeps a FIFO there from stalling the
    // open; the checks then run on the opened descriptor, so they hold for the very file read.
    const shell::OwnedDescriptor file(::open(QFile::encodeName(path).constData(),
                                             O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (file.descriptor() < 0 || ::fstat(file.descriptor(), &status) != 0 ||
        !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_size > kLargest)
        return std::nullopt;
    QByteArray content(qsizetype(status.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < content.size()) {
        const ssize_t count =
            ::read(file.descriptor(), content.data() + got, size_t(content.size() - got));
        // A read cut short by a signal is retried; reaching the end before st_size bytes, as when
        // the file shrank, or any other failure gives nothing.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return std::nullopt;
        got += count;
    }
    return content;
}

// The verdicts of a file's content for `look`; nothing when the content is not such a
// file, or of another look.
std::optional<QHash<QByteArray, bool>> parse(const QByteArray& content, const QByteArray& look) {
    // A last line lacking its newline makes the whole content unacceptable.
    if (!content.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = content.chopped(1).split('\n');
    if (lines.size() < 2 || lines[0] != kFirstLine || !isDigest(lines[1]))
        return std::nullopt;
    // A well-formed file of another look gives an empty table, so every verdict is measured again.
    if (lines[1] != look)
        return QHash<QByteArray, bool>();
    QHash<QByteArray, bool> verdicts;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // A verdict line is exactly 42 bytes: a 40-digit digest, a space, then 0 or 1. One bad
        // line rejects the whole file; a repeated digest keeps its last value.
        if (line.size() != kDigestLength + 2 || line[kDigestLength] != ' ' ||
            (line.back() != '0' && line.back() != '1') || !isDigest(line.first(kDigestLength)))
            return std::nullopt;
        verdicts.insert(line.first(kDigestLength), line.back() == '1');
    }
    return verdicts;
}

bool writeAll(int descriptor, const QByteArray& content) {
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t count =
            ::write(descriptor, content.constData() + written, size_t(content.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin without progress.
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

} // namespace

CaptionVerdicts::CaptionVerdicts(QString file, QByteArray look)
    : file_(std::move(file)), look_(std::move(look)) {
    if (const auto content = readOwnFile(file_))
        verdicts_ = parse(*content, look_).value_or(QHash<QByteArray, bool>());
    // Each remember restarts this single-shot timer, so verdicts added within one pass of the
    // event loop share one save.
    saveSoon_.setSingleShot(true);
    saveSoon_.setInterval(0);
    QObject::connect(&saveSoon_, &QTimer::timeout, &saveSoon_, [this] { save(); });
}

std::optional<bool> CaptionVerdicts::find(const QByteArray& controlLook) const {
    const auto known = verdicts_.constFind(controlLook);
    return known == verdicts_.cend() ? std::nullopt : std::optional<bool>(*known);
}

void CaptionVerdicts::remember(const QByteArray& controlLook, bool readable) {
    verdicts_.insert(controlLook, readable);
    saveSoon_.start();
}

bool CaptionVerdicts::save() {
    saveSoon_.stop();
    QByteArray content = QByteArray(kFirstLine) + '\n' + look_ + '\n';
    for (auto verdict = verdicts_.cbegin(); verdict != verdicts_.cend(); ++verdict)
        content += verdict.key() + (verdict.value() ? " 1\n" : " 0\n");
    const QString folder = QFileInfo(file_).path();
    if (!QDir().mkpath(folder))
        return false;
    // Written whole beside it, then put in its place: a start never reads half a file, and
    // whatever was at the name (a link, a FIFO, another user's file) is replaced, not
    // written through.
    QByteArray fresh = QFile::encodeName(file_) + ".XXXXXX";
    const shell::OwnedDescriptor written(::mkostemp(fresh.data(), O_CLOEXEC));
    if (written.descriptor() < 0)
        return false;
    if (!writeAll(written.descriptor(), content) ||
        ::rename(fresh.constData(), QFile::encodeName(file_).constData()) != 0) {
        ::unlink(fresh.constData());
        return false;
    }
    return true;
}

QByteArray applicationLook() {
    // Each part ends in a newline so that neighbouring parts cannot run together into the same
    // text.
    QByteArray look = QApplication::style()->name().toUtf8() + '\n' +
                      QApplication::font().key().toUtf8() + '\n' +
                      QByteArray::number(qApp->devicePixelRatio()) + '\n' +
                      QGuiApplication::platformName().toUtf8() + '\n' + qVersion() + '\n';
    const QPalette colours = QApplication::palette();
    // Every colour of all three groups, as hex rgba, so any palette change gives a new digest.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            look += QByteArray::number(colours.color(group, QPalette::ColorRole(role)).rgba(), 16) +
                    ' ';
    // SHA-1 in hex: 40 lowercase characters, the form isDigest accepts.
    return QCryptographicHash::hash(look, QCryptographicHash::Sha1).toHex();
}

QString captionVerdictsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/caption-verdicts");
}

} // namespace ui
