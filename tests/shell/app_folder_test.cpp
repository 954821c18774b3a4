// The application folder that the build assembles: the tools, the sample files, the
// splash picture and the icon must be there and usable as the program uses them.

#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Joins a relative path onto the application folder that the build assembled.
QString built(const QString& relative) {
    return testenv::builtAppFolder() + QLatin1Char('/') + relative;
}

// These fields come from ffprobe. When a value is absent, the defaults stay: a duration of 0 and
// no cover.
struct SampleFacts {
    QString format;
    double seconds = 0;
    QMap<QString, QString> tags; // lower-case names
    bool hasCover = false;
};

// Runs ffprobe with JSON output and reads the container format, the duration, the tags and whether
// any stream is an attached picture.
SampleFacts probe(const QString& path) {
    const QByteArray json = testenv::runTool(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
         QStringLiteral("-show_streams"), QStringLiteral("-of"), QStringLiteral("json"), path});
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    SampleFacts facts;
    facts.format = format.value(QStringLiteral("format_name")).toString();
    // ffprobe writes the duration as a JSON string, so it is read as text and then converted; a
    // missing value gives 0.
    facts.seconds = format.value(QStringLiteral("duration")).toString().toDouble();
    const QJsonObject tags = format.value(QStringLiteral("tags")).toObject();
    for (auto tag = tags.begin(); tag != tags.end(); ++tag)
        facts.tags.insert(tag.key().toLower(), tag.value().toString());
    for (const QJsonValue& stream : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject disposition =
            stream.toObject().value(QStringLiteral("disposition")).toObject();
        if (disposition.value(QStringLiteral("attached_pic")).toInt() == 1)
            facts.hasCover = true;
    }
    return facts;
}

// The loudest sample of the decoded sound, in dB below full scale.
double peakLevel(const QString& path) {
    QProcess ffmpeg;
    // Standard input is the null device and -nostdin is passed, so ffmpeg cannot stop to wait for
    // input.
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    // The volumedetect report goes to standard error, so merging the channels lets readAll see it.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-i"), path, QStringLiteral("-af"),
                  QStringLiteral("volumedetect"), QStringLiteral("-f"), QStringLiteral("null"),
                  QStringLiteral("-")});
    // A timeout or a missing report gives -1000, which fails the "above -20 dB" check.
    if (!ffmpeg.waitForFinished(60000))
        return -1000;
    // From a line such as "max_volume: -3.2 dB", the capture gives -3.2.
    const auto match = QRegularExpression(QStringLiteral("max_volume: (-?[0-9.]+) dB"))
                           .match(QString::fromUtf8(ffmpeg.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1000;
}

} // namespace

// Each tool in the folder must be a symbolic link to an executable and must print its version text
// when run through the link.
TEST(BuiltAppFolder, ToolsAreLinksToTheSystemProgramsAndRun) {
    const struct {
        const char* name;
        QStringList versionArguments;
        const char* versionText;
    } tools[] = {{"ffmpeg", {QStringLiteral("-version")}, "ffmpeg version"},
                 {"lame", {QStringLiteral("--version")}, "LAME"}};
    for (const auto& tool : tools) {
        const QFileInfo link(built(QLatin1String(tool.name)));
        ASSERT_TRUE(link.isSymLink()) << tool.name;
        const QFileInfo target(link.symLinkTarget());
        EXPECT_TRUE(target.isAbsolute()) << tool.name;
        EXPECT_TRUE(target.isExecutable()) << tool.name;
        EXPECT_TRUE(
            testenv::runTool(link.filePath(), tool.versionArguments).contains(tool.versionText))
            << tool.name;
    }
}

// The folder must hold 3 to 5 files and no subfolders. Each file must be a FLAC of 3 to 10 seconds
// with title, artist, album and track tags, and exactly one file may carry a cover.
TEST(BuiltAppFolder, SamplesAreShortDistinctTaggedFlacFilesOneWithACover) {
    const QString folder = built(QStringLiteral("Samples"));
    const QStringList names = testenv::fileNames(folder);
    ASSERT_GE(names.size(), 3);
    ASSERT_LE(names.size(), 5);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    QSet<QString> titles;
    QSet<QByteArray> sounds;
    int withCover = 0;
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.endsWith(QLatin1String(".flac")));
        const SampleFacts facts = probe(path);
        EXPECT_EQ(facts.format, QStringLiteral("flac"));
        EXPECT_GE(facts.seconds, 3.0);
        EXPECT_LE(facts.seconds, 10.0);
        for (const char* tag : {"title", "artist", "album", "track"})
            EXPECT_FALSE(facts.tags.value(QLatin1String(tag)).isEmpty()) << tag;
        titles.insert(facts.tags.value(QStringLiteral("title")));
        withCover += facts.hasCover ? 1 : 0;
        // Each sample is its own audible sound: the stream checksum differs, the peak is
        // clearly above silence and below clipping.
        sounds.insert(
            testenv::runTool(QStringLiteral("metaflac"), {QStringLiteral("--show-md5sum"), path}));
        const double peak = peakLevel(path);
        EXPECT_GT(peak, -20.0);
        EXPECT_LT(peak, -0.5);
    }
    // Comparing the set sizes with the file count proves that no two titles and no two sounds
    // repeat.
    EXPECT_EQ(titles.size(), names.size());
    EXPECT_EQ(sounds.size(), names.size());
    EXPECT_EQ(withCover, 1);
}

// The folder must hold exactly one image that loads, with a size limit and a white bottom band.
TEST(BuiltAppFolder, SplashFolderHoldsOnePictureWhoseLowestBandIsWhite) {
    const QString folder = built(QStringLiteral("Splash"));
    const QStringList names = testenv::fileNames(folder);
    ASSERT_EQ(names.size(), 1);
    const QImage picture(folder + QLatin1Char('/') + names.first());
    ASSERT_FALSE(picture.isNull());
    // Small enough for any screen, wide enough for the check box below it.
    EXPECT_GE(picture.width(), 300);
    EXPECT_LE(picture.width(), 640);
    EXPECT_LE(picture.height(), 400);
    // The check box of the splash window covers the lowest rows on a white background.
    for (int x : {0, picture.width() / 2, picture.width() - 1})
        for (int y : {picture.height() - 1, picture.height() - 7})
            EXPECT_EQ(picture.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    // A point in the upper middle must not be white, so a blank white picture fails.
    EXPECT_NE(picture.pixel(picture.width() / 2, picture.height() / 3), qRgb(255, 255, 255));
}

// The icon must be a square of at least 128 pixels, transparent at the corner and opaque at the
// centre.
TEST(BuiltAppFolder, IconIsASquarePictureWithTransparentCorners) {
    const QImage icon(built(QStringLiteral("ondavell.png")));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.width(), icon.height());
    EXPECT_GE(icon.width(), 128);
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(icon.width() / 2, icon.height() / 2)), 255);
}
