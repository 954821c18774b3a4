#include "shell/portable_names.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace shell {

namespace {

// The longest name: 255 bytes on Linux file systems, 255 UTF-16 units on the others.
constexpr qsizetype kLongestName = 255;

bool refusedCharacter(QChar character) {
    return character.unicode() < 0x20 || character.unicode() == 0x7F ||
           QStringLiteral("\"*:<>?\\|").contains(character);
}

bool reservedDeviceName(const QString& stem) {
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
        QRegularExpression::CaseInsensitiveOption);
    return reserved.match(stem.trimmed()).hasMatch();
}

} // namespace

QString portableName(const QString& name) {
    QString made = name;
    for (QChar& character : made)
        if (refusedCharacter(character))
            character = QLatin1Char('_');
    while (made.endsWith(QLatin1Char('.')) || made.endsWith(QLatin1Char(' ')))
        made.chop(1);
    // "CON", "con.mp3" and "Com1.tar.gz" name a device whatever follows the first dot.
    const qsizetype dot = made.indexOf(QLatin1Char('.'));
    if (reservedDeviceName(dot < 0 ? made : made.left(dot)))
        made.insert(dot < 0 ? made.size() : dot, QLatin1Char('_'));
    return made.isEmpty() ? QStringLiteral("_") : made;
}

NameRule NameRule::posix() {
    return NameRule(false, false);
}

NameRule NameRule::windows() {
    return NameRule(true, true);
}

NameRule NameRule::forFolder(const QString& folder, const platform::FileSystems& fileSystems,
                             bool portable) {
    if (fileSystems.namesAt(folder) == platform::NameFamily::Windows)
        return windows();
    return NameRule(portable, false);
}

qsizetype NameRule::length(const QString& text) const {
    return countsUnits_ ? text.size() : QFile::encodeName(text).size();
}

QString NameRule::fitted(QString base, const QString& tail) const {
    const qsizetype room = kLongestName - length(tail);
    while (!base.isEmpty() && length(base) > room)
        base.chop(base.size() > 1 && base.back().isLowSurrogate() ? 2 : 1);
    return base + tail;
}

QString NameRule::marked(const QString& name, const QString& mark) const {
    // Most names fit as they are (a UTF-16 unit is at most three bytes of UTF-8): a
    // library's worth of them is not cut apart and measured.
    if (mark.isEmpty() && name.size() * 3 <= kLongestName)
        return portable_ ? portableName(name) : name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString base = dot < 0 ? name : name.left(dot);
    const QString tail = mark + (dot < 0 ? QString() : name.mid(dot));
    const QString made = fitted(base, tail);
    // Shortening may leave a space or a dot at the end, which Windows file systems drop.
    return portable_ ? portableName(made) : made;
}

QString NameRule::numbered(const QString& name, int number) const {
    return marked(name, QStringLiteral(" (%1)").arg(number));
}

QString NameRule::fileName(const QString& wanted) const {
    return marked(portable_ ? portableName(wanted) : wanted, QString());
}

QString NameRule::folderName(const QString& wanted) const {
    QString made = fitted(portable_ ? portableName(wanted) : wanted, QString());
    return portable_ ? portableName(made) : made;
}

QString NameRule::folderPath(const QString& wanted) const {
    if (wanted.isEmpty())
        return wanted;
    QStringList names = wanted.split(QLatin1Char('/'));
    for (QString& name : names)
        name = folderName(name);
    return names.join(QLatin1Char('/'));
}

QString NameRule::key(const QString& name) const {
    return portable_ ? name.toCaseFolded() : name;
}

} // namespace shell
