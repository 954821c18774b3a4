// The caption verdicts kept across starts: a start in a known look reads them and
// measures nothing; another look measures again; a file that is not the user's own
// regular file of verdicts is ignored and replaced.

#include "support/test_env.h"
#include "ui/caption_verdicts.h"
#include "ui/readable_colours.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same as text, which a failure shows readably.
QString textOf(const QString& path) {
    return QString::fromLatin1(contentOf(path));
}

// The verdict lines of a file as the program writes it.
QList<QByteArray> verdictLines(const QString& path) {
    const QList<QByteArray> lines = contentOf(path).split('\n');
    return lines.size() > 3 ? lines.mid(2, lines.size() - 3) : QList<QByteArray>();
}

// The same verdicts with each answer turned round: what a start answers from them it did
// not measure.
QByteArray withVerdictsTurned(const QByteArray& content) {
    QList<QByteArray> lines = content.split('\n');
    for (qsizetype i = 2; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            lines[i].back() = lines[i].back() == '1' ? '0' : '1';
    return lines.join('\n');
}

bool isOwnRegularFile(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_uid == ::geteuid();
}

} // namespace

TEST(CaptionVerdicts, AKnownLookMeasuresNothingAnotherLookOrAStrangeFileMeasuresAgain) {
    const QString folder = testenv::freshFolder(QStringLiteral("verdicts"));
    // The folder is made as the first verdict is kept.
    const QString file = folder + QStringLiteral("/cache/caption-verdicts");
    QPushButton button(QStringLiteral("Start Converting"));
    QPalette colours = button.palette();
    colours.setColor(QPalette::Button, Qt::white);
    colours.setColor(QPalette::ButtonText, Qt::black);
    const QByteArray look = ui::applicationLook();

    // A first start measures, and keeps the verdict once the event loop turns.
    bool measured = false;
    {
        ui::CaptionVerdicts verdicts(file, look);
        measured = ui::showsCaptionReadably(button, colours, verdicts);
        ASSERT_TRUE(testenv::waitUntil([&] { return QFile::exists(file); }));
    }
    const QByteArray kept = contentOf(file);
    ASSERT_TRUE(kept.startsWith("ondavell caption verdicts 1\n" + look + '\n')) << kept.data();
    ASSERT_EQ(verdictLines(file).size(), 1);
    EXPECT_TRUE(verdictLines(file)[0].endsWith(measured ? " 1" : " 0"));
    EXPECT_TRUE(isOwnRegularFile(file));

    // A later start in the same look answers from the file, measuring nothing (a verdict
    // turned round in the file is what it answers), and writes nothing.
    testenv::writeFile(file, withVerdictsTurned(kept));
    {
        ui::CaptionVerdicts verdicts(file, look);
        EXPECT_EQ(ui::showsCaptionReadably(button, colours, verdicts), !measured);
        QApplication::processEvents();
    }
    EXPECT_EQ(textOf(file), QString::fromLatin1(withVerdictsTurned(kept)));

    // Another look measures again, and the file is kept for that look.
    const QByteArray otherLook(40, 'a');
    {
        ui::CaptionVerdicts verdicts(file, otherLook);
        EXPECT_EQ(ui::showsCaptionReadably(button, colours, verdicts), measured);
        ASSERT_TRUE(verdicts.save());
    }
    EXPECT_TRUE(contentOf(file).startsWith("ondavell caption verdicts 1\n" + otherLook + '\n'));
    // Another control look (the colours asked for) in the known look is measured too.
    QPalette darker = colours;
    darker.setColor(QPalette::Button, Qt::darkGray);
    {
        ui::CaptionVerdicts verdicts(file, otherLook);
        ui::showsCaptionReadably(button, darker, verdicts);
        ASSERT_TRUE(verdicts.save());
    }
    EXPECT_EQ(verdictLines(file).size(), 2);

    // The look of the application follows its font (and its style, palette and scale).
    const QFont font = QApplication::font();
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() + 3);
    QApplication::setFont(larger);
    EXPECT_NE(ui::applicationLook(), look);
    QApplication::setFont(font);
    EXPECT_EQ(ui::applicationLook(), look);

    // Whatever else is at the name, though it holds verdicts turned round, is not read, and
    // is replaced by the user's own file (a link's target is left as it was).
    const QByteArray turned = withVerdictsTurned(kept);
    const QString elsewhere = folder + QStringLiteral("/elsewhere");
    const auto strangeFiles = std::vector<std::pair<const char*, std::function<void()>>>{
        {"a line cut short", [&] { testenv::writeFile(file, turned.chopped(3)); }},
        {"a stray line", [&] { testenv::writeFile(file, turned + "stray\n"); }},
        {"another first line", [&] { testenv::writeFile(file, "x" + turned); }},
        {"a link to verdicts",
         [&] {
             testenv::writeFile(elsewhere, turned);
             QFile::remove(file);
             QFile::link(elsewhere, file);
         }},
        {"a FIFO",
         [&] {
             QFile::remove(file);
             ::mkfifo(QFile::encodeName(file).constData(), 0600);
         }},
        {"another user's file",
         [&] {
             testenv::writeFile(file, turned);
             if (::geteuid() == 0)
                 (void)::chown(QFile::encodeName(file).constData(), 65534, 65534);
         }},
    };
    for (const auto& [what, make] : strangeFiles) {
        if (QByteArray(what) == "another user's file" && ::geteuid() != 0)
            continue; // only root can give a file away
        make();
        {
            ui::CaptionVerdicts verdicts(file, look);
            EXPECT_EQ(ui::showsCaptionReadably(button, colours, verdicts), measured) << what;
            EXPECT_TRUE(verdicts.save()) << what;
        }
        EXPECT_TRUE(isOwnRegularFile(file)) << what;
        EXPECT_EQ(textOf(file), QString::fromLatin1(kept)) << what;
    }
    EXPECT_EQ(textOf(elsewhere), QString::fromLatin1(turned));
}
