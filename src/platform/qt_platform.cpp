/*
 * Qt implementations of the platform interfaces: blocking message boxes and Qt's own file dialogs,
 * the desktop opener, an INI settings store, a seeded random engine and a clock. openFiles packs
 * the chosen files into one string through composeNameText. Each settings read or write opens the
 * INI file afresh through fileFor. QtPlatform::platform hands out references to its own members,
 * so they are only valid while the QtPlatform lives.
 */
#include "platform/qt_platform.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTime>

namespace platform {

namespace {
QString visibleLineBreaks(QString text) {
    // The text keeps its exact characters; only the display turns CR LF and lone CR
    // into line breaks a label shows.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // This runs after the CR LF pass, so a pair becomes one break rather than two: "a\r\nb" and
    // "a\rb" both give "a\nb".
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// MsgIcon::None, and any value no case names, leaves the switch and gets NoIcon.
QMessageBox::Icon toQtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

// exec() blocks until the user answers; on a YesNo box any result other than Yes comes back as No.
MsgAnswer QtMessageBoxes::show(QWidget* owner, const QString& text, const QString& title,
                               MsgIcon icon, MsgButtons buttons) {
    QMessageBox box(toQtIcon(icon), title, visibleLineBreaks(text), QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int answer = box.exec();
    if (buttons == MsgButtons::YesNo)
        return answer == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
    return MsgAnswer::Ok;
}

// Qt's widget dialog, not the native one; ExistingFiles lets the user pick several files, each of
// which must exist.
std::unique_ptr<QFileDialog> makeOpenFilesDialog(QWidget* owner, const QString& title,
                                                 const QString& filter) {
    auto dialog = std::make_unique<QFileDialog>(owner, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(filter);
    return dialog;
}

// Returns "" on cancel, otherwise the selection packed as composeNameText packs it.
QString QtFileDialogs::openFiles(QWidget* owner, const QString& title, const QString& filter) {
    const auto dialog = makeOpenFilesDialog(owner, title, filter);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return composeNameText(dialog->selectedFiles());
}

QString composeNameText(const QStringList& files) {
    if (files.isEmpty())
        return {};
    if (files.size() == 1)
        return files.first();
    // Several files: a folder, then NUL + name for each, in the dialog's order. Names
    // typed with a path of their own may lie in other folders; the folder is then the
    // deepest one above all of them and each name keeps the rest of its path.
    QString folder = QFileInfo(files.first()).absolutePath();
    // The added '/' keeps "/ab/x" from counting as inside "/a"; the root holds every path.
    const auto inside = [](const QString& path, const QString& dir) {
        return dir == QLatin1String("/") || path.startsWith(dir + QLatin1Char('/'));
    };
    for (const QString& file : files) {
        // Climbs one parent at a time until this file lies inside the folder; at worst it reaches
        // "/", where inside is always true.
        while (!inside(file, folder))
            folder = QFileInfo(folder).absolutePath();
    }
    // The root already ends with '/', so only that one character is skipped: "/x.txt" under "/"
    // keeps "x.txt".
    const qsizetype skip = folder == QLatin1String("/") ? 1 : folder.size() + 1;
    // Example: "/a/b/x.txt" and "/a/c/y.txt" start at "/a/b", climb to "/a", skip 3, and give
    // "/a", NUL, "b/x.txt", NUL, "c/y.txt".
    QString text = folder;
    for (const QString& file : files)
        text += QChar(u'\0') + file.mid(skip);
    return text;
}

QString QtFileDialogs::browseForFolder(QWidget* owner, const QString& prompt) {
    QString folder = QFileDialog::getExistingDirectory(
        owner, prompt, QString(), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // Trailing slashes are cut, but a lone "/" is kept, so the root comes back as "/"; cancel
    // gives "".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

bool QtShell::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

QtSettingsBackend::QtSettingsBackend(QString iniPath) : iniPath_(std::move(iniPath)) {}

// A fixed INI path given to the constructor wins over `app`; otherwise each app gets its own
// <config location>/<app>.ini.
QString QtSettingsBackend::fileFor(const QString& app) const {
    if (!iniPath_.isEmpty())
        return iniPath_;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + app + QLatin1String(".ini");
}

std::optional<QString> QtSettingsBackend::read(const QString& app, const QString& section,
                                               const QString& key) {
    QSettings store(fileFor(app), QSettings::IniFormat);
    store.beginGroup(section);
    // An absent key gives nullopt, so callers can tell it from a stored empty string.
    if (!store.contains(key))
        return std::nullopt;
    return store.value(key).toString();
}

void QtSettingsBackend::write(const QString& app, const QString& section, const QString& key,
                              const QString& value) {
    QSettings store(fileFor(app), QSettings::IniFormat);
    store.beginGroup(section);
    store.setValue(key, value);
    store.endGroup();
    // The file is written before write() returns, as SettingsBackend's write-through promise asks.
    store.sync();
}

// Seeded once from std::random_device, so each run starts from its own state.
StdRandomSource::StdRandomSource() : engine_(std::random_device{}()) {}

void StdRandomSource::reseedFromTimeOfDay(double secondsSinceMidnight) {
    // Mix the seed into the current state instead of replacing it, so that names
    // drawn within one clock tick still differ.
    std::seed_seq seq{static_cast<unsigned>(engine_()), static_cast<unsigned>(engine_()),
                      static_cast<unsigned>(secondsSinceMidnight * 1000.0)};
    // The time enters as whole milliseconds: 3600.5 seconds becomes 3600500.
    engine_.seed(seq);
}

double StdRandomSource::next() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
}

qint64 SystemClock::monotonicMs() {
    // The timer starts on the first call, so times count from then; the language initialises this
    // static only once, even when first calls overlap.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

double SystemClock::secondsSinceMidnight() {
    // Milliseconds carry into the fraction: 13:00:00.250 gives 46800.25.
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

Platform QtPlatform::platform() {
    // The references point into this object and must not outlive it.
    return Platform{messages_, dialogs_, shell_, settings_, random_, clock_, processes_};
}

} // namespace platform
