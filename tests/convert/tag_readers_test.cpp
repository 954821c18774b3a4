// The tags of a converted file as the readers players are built on see them: ID3v2.3
// with the totals, the year and the comment where v2.3 readers look, an ID3v1 tag for
// the oldest, and the cover as it was; ID3v2.4 when asked for.

#include "convert/conversion_run.h"
#include "convert_fixtures.h"
#include "support/test_env.h"

#include <QImage>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <iostream>

using namespace convertfixtures;

namespace {

const QString kTitle = QStringLiteral("Ünïcødé Титул");

// What a reader prints about a file (both streams), in a UTF-8 locale; nothing when the
// reader is not installed, which is said on the test's output.
std::optional<QString> readerSays(const QString& reader, const QStringList& arguments) {
    if (QStandardPaths::findExecutable(reader).isEmpty()) {
        std::cout << "[  SKIPPED ] " << reader.toStdString()
                  << " is not installed: its reading is not checked\n";
        return std::nullopt;
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(reader, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << reader.toStdString();
    return QString::fromUtf8(process.readAll());
}

void expectLines(const QString& said, const QStringList& lines) {
    for (const QString& line : lines)
        EXPECT_TRUE(said.contains(line)) << line.toStdString() << " in:\n" << said.toStdString();
}

struct TagReaders : ConversionCase {
    RecordingProgress progress;
    RecordingPointer pointer;
    convert::ConversionRun conversion{app.context.platform, app.lifetime, tools, progress, pointer};
    QByteArray cover;
    QString flac = sources + QStringLiteral("/tagged.flac");

    void SetUp() override {
        ConversionCase::SetUp();
        drawEvenly();
        ASSERT_TRUE(testenv::makeFlac(flac, 1.0, kTitle));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString picture = sources + QStringLiteral("/cover.png");
        ASSERT_TRUE(image.save(picture));
        cover = fileContent(picture);
        testenv::runTool(
            QStringLiteral("metaflac"),
            {QStringLiteral("--remove-tag=TRACKNUMBER"), QStringLiteral("--set-tag=TRACKNUMBER=4"),
             QStringLiteral("--set-tag=TRACKTOTAL=7"), QStringLiteral("--set-tag=DISCNUMBER=1"),
             QStringLiteral("--set-tag=TOTALDISCS=2"), QStringLiteral("--set-tag=DATE=1999-05-03"),
             QStringLiteral("--set-tag=GENRE=Rock"),
             QStringLiteral("--set-tag=COMMENT=Mastered in Köln"),
             QStringLiteral("--import-picture-from=") + picture, flac});
    }

    QString convert(const convert::Mp3Choices& choices) {
        conversion.setMp3Choices(choices);
        QStandardItemModel list;
        list.appendRow(new QStandardItem(flac));
        const std::optional<shell::ConvertedBatch> batch =
            convertToEnd(conversion, list, [] { return QStringLiteral("128 kbps"); });
        EXPECT_TRUE(batch && batch->files.size() == 1);
        return batch && !batch->files.isEmpty() ? batch->files.first().path : QString();
    }
};

} // namespace

TEST_F(TagReaders, Version23WithId3v1ByDefaultAnd24WhenAsked) {
    const QString mp3 = convert({});
    ASSERT_FALSE(mp3.isEmpty());
    EXPECT_EQ(fileContent(mp3).mid(0, 4), QByteArray("ID3\x03"));
    EXPECT_EQ(fileContent(mp3).right(128).left(3), QByteArray("TAG"));

    // id3v2 reads ID3v2.3 and ID3v1 alone: the totals, the year and the comment are where
    // it looks, and nothing is left in generic TXXX frames.
    if (const auto said = readerSays(QStringLiteral("id3v2"), {QStringLiteral("-l"), mp3})) {
        expectLines(*said, {QStringLiteral("TRCK (Track number/Position in set): 4/7"),
                            QStringLiteral("TPOS (Part of a set): 1/2"),
                            QStringLiteral("TYER (Year): 1999"),
                            QStringLiteral("COMM (Comments): ()[eng]: Mastered in Köln"),
                            QStringLiteral("APIC (Attached picture): ()[, 3]: image/png"),
                            QStringLiteral("id3v1 tag info"), QStringLiteral("Genre: Rock (17)")});
        EXPECT_FALSE(said->contains(QStringLiteral("TXXX"))) << said->toStdString();
    }
    if (const auto said = readerSays(QStringLiteral("eyeD3"),
                                     {QStringLiteral("--no-color"), QStringLiteral("-2"), mp3}))
        expectLines(*said,
                    {QStringLiteral("ID3 v2.3:"), QStringLiteral("title: ") + kTitle,
                     QStringLiteral("track: 4/7"), QStringLiteral("disc: 1/2"),
                     QStringLiteral("Mastered in Köln"), QStringLiteral("FRONT_COVER Image")});
    // The ID3v1 tag holds what Latin-1 can: the Cyrillic word as question marks.
    if (const auto said = readerSays(QStringLiteral("eyeD3"),
                                     {QStringLiteral("--no-color"), QStringLiteral("-1"), mp3}))
        expectLines(*said, {QStringLiteral("ID3 v1.1:"), QStringLiteral("title: Ünïcødé ?????"),
                            QStringLiteral("track: 4"), QStringLiteral("genre: Rock (id 17)"),
                            QStringLiteral("Mastered in Köln")});
    if (const auto said = readerSays(QStringLiteral("mid3v2"), {QStringLiteral("-l"), mp3}))
        expectLines(*said, {QStringLiteral("TIT2=") + kTitle, QStringLiteral("TRCK=4/7"),
                            QStringLiteral("TPOS=1/2"), QStringLiteral("TYER=1999"),
                            QStringLiteral("COMM==eng=Mastered in Köln"),
                            QStringLiteral("APIC=cover front")});
    EXPECT_EQ(formatTag(mp3, QStringLiteral("title")), kTitle);
    EXPECT_EQ(formatTag(mp3, QStringLiteral("comment")), QStringLiteral("Mastered in Köln"));
    EXPECT_EQ(testenv::firstPicture(mp3), cover);

    convert::Mp3Choices v24;
    v24.id3v2Version = 4;
    v24.id3v1 = false;
    const QString mp3v24 = convert(v24);
    ASSERT_FALSE(mp3v24.isEmpty());
    EXPECT_EQ(fileContent(mp3v24).mid(0, 4), QByteArray("ID3\x04"));
    EXPECT_NE(fileContent(mp3v24).right(128).left(3), QByteArray("TAG"));
    if (const auto said = readerSays(QStringLiteral("mid3v2"), {QStringLiteral("-l"), mp3v24}))
        expectLines(*said, {QStringLiteral("TIT2=") + kTitle, QStringLiteral("TRCK=4/7"),
                            QStringLiteral("TDRC=1999-05-03"),
                            QStringLiteral("COMM==eng=Mastered in Köln")});
    EXPECT_EQ(formatTag(mp3v24, QStringLiteral("track")), QStringLiteral("4/7"));
    EXPECT_EQ(testenv::firstPicture(mp3v24), cover);
}
