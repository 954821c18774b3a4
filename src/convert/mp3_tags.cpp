#include "convert/mp3_tags.h"
#include "shell/failure.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/unsynchronizedlyricsframe.h>

namespace convert {

namespace {

TagLib::String taglibText(const QString& text) {
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

// ID3v1 holds Latin-1: what it cannot hold becomes '?' (TagLib would keep the low byte).
class Latin1OrQuestionMark : public TagLib::ID3v1::StringHandler {
  public:
    TagLib::ByteVector render(const TagLib::String& text) const override {
        TagLib::ByteVector bytes;
        for (const wchar_t c : text)
            bytes.append(c <= 0xFF ? char(c) : '?');
        return bytes;
    }
};

// Names some taggers use for a field TagLib knows under another; the known name wins.
struct Alias {
    const char* alias;
    const char* known;
};
constexpr std::array<Alias, 5> kAliases{{{"YEAR", "DATE"},
                                         {"DESCRIPTION", "COMMENT"},
                                         {"ALBUM ARTIST", "ALBUMARTIST"},
                                         {"ORIGINALYEAR", "ORIGINALDATE"},
                                         {"UNSYNCEDLYRICS", "LYRICS"}}};

// A number and the totals it may be written with in a FLAC file.
struct Total {
    const char* number;
    std::array<const char*, 2> totals;
};
constexpr std::array<Total, 2> kTotals{
    {{"TRACKNUMBER", {"TRACKTOTAL", "TOTALTRACKS"}}, {"DISCNUMBER", {"DISCTOTAL", "TOTALDISCS"}}}};

bool isShortNumber(const TagLib::String& text) {
    const std::string digits = text.stripWhiteSpace().to8Bit();
    return !digits.empty() && digits.size() <= 9 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TagLib::PropertyMap propertiesOf(const FlacMetadata& metadata) {
    TagLib::PropertyMap properties;
    for (const auto& [name, value] : metadata.comments) {
        TagLib::StringList& values = properties[taglibText(name)];
        if (!values.contains(taglibText(value))) // a value written twice counts once
            values.append(taglibText(value));
    }
    for (const Alias& alias : kAliases) {
        if (!properties.contains(alias.alias))
            continue;
        if (!properties.contains(alias.known))
            properties.insert(alias.known, properties[alias.alias]);
        properties.erase(alias.alias);
    }
    // The program that made the FLAC file made nothing of the MP3 file.
    properties.erase("ENCODER");
    // A comment and lyrics have one frame each, which holds one text: several become lines
    // of it (TagLib would put them into a TXXX frame instead).
    for (const char* name : {"COMMENT", "LYRICS"}) {
        if (properties.contains(name) && properties[name].size() > 1)
            properties.replace(name, TagLib::StringList(properties[name].toString("\n")));
    }
    // ID3 keeps the total with the number: "4/7". A total is a short number, or none.
    for (const Total& total : kTotals) {
        TagLib::String count;
        for (const char* name : total.totals) {
            if (count.isEmpty() && properties.contains(name) &&
                isShortNumber(properties[name].front()))
                count = properties[name].front().stripWhiteSpace();
            properties.erase(name);
        }
        if (!count.isEmpty() && properties.contains(total.number) &&
            properties[total.number].front().find("/") < 0)
            properties.replace(total.number,
                               TagLib::StringList(properties[total.number].front() + "/" + count));
    }
    return properties;
}

// Fields whose frames only ID3v2.4 has; TagLib leaves them out of a v2.3 tag, so there
// they go into TXXX frames of their names, as other fields without a frame do.
constexpr std::array<const char*, 4> kOnlyInVersion4{"MOOD", "RELEASEDATE", "TAGGINGDATE",
                                                     "PRODUCEDNOTICE"};

void setFields(TagLib::ID3v2::Tag& tag, TagLib::PropertyMap properties, int version) {
    TagLib::PropertyMap ownFrames;
    if (version == 3) {
        for (const char* name : kOnlyInVersion4) {
            if (properties.contains(name))
                ownFrames.insert(name, properties[name]);
            properties.erase(name);
        }
    }
    tag.setProperties(properties);
    for (const auto& [name, values] : ownFrames) {
        auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        frame->setDescription(name);
        frame->setText(values);
        tag.addFrame(frame);
    }
}

// TagLib marks the language of comments and lyrics as unknown; players look for one.
void markEnglish(TagLib::ID3v2::Tag& tag) {
    for (TagLib::ID3v2::Frame* frame : tag.frameList("COMM"))
        static_cast<TagLib::ID3v2::CommentsFrame*>(frame)->setLanguage("eng");
    for (TagLib::ID3v2::Frame* frame : tag.frameList("USLT"))
        static_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame)->setLanguage("eng");
}

} // namespace

QString carriedPictureType(const QByteArray& bytes) {
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("image/jpeg");
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("image/png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    return {};
}

QString writeMp3Tags(const QString& path, const FlacMetadata& metadata, const CoverPicture& cover,
                     const Mp3Choices& choices) {
    static const Latin1OrQuestionMark latin1;
    TagLib::ID3v1::Tag::setStringHandler(&latin1);

    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid() || file.readOnly())
        throw shell::Failure(QStringLiteral("TagLib cannot open the MP3 file"));
    // Whatever a tool may have left is replaced, not merged with.
    TagLib::ID3v2::Tag& tag = *file.ID3v2Tag(true);
    // (A copy of the frame list would share, and delete, the frames the tag deletes.)
    while (!tag.frameList().isEmpty())
        tag.removeFrame(tag.frameList().front());
    setFields(tag, propertiesOf(metadata), choices.id3v2Version);
    markEnglish(tag);

    QString note;
    if (!cover.bytes.isEmpty()) {
        const QString type = carriedPictureType(cover.bytes);
        if (type.isEmpty()) {
            note = QStringLiteral("has its cover (%1) left out: MP3 players show JPEG, PNG and "
                                  "GIF")
                       .arg(cover.mime.isEmpty() ? QStringLiteral("unknown format") : cover.mime);
        } else {
            auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
            picture->setMimeType(taglibText(type));
            picture->setType(TagLib::ID3v2::AttachedPictureFrame::Type(cover.type));
            picture->setPicture(
                TagLib::ByteVector(cover.bytes.constData(), uint(cover.bytes.size())));
            tag.addFrame(picture);
        }
    }

    // A source without comments (no FLAC file) would get an empty ID3v1 tag.
    int tags = TagLib::MPEG::File::ID3v2;
    if (choices.id3v1 && !metadata.comments.isEmpty()) {
        TagLib::Tag::duplicate(&tag, file.ID3v1Tag(true), true);
        tags |= TagLib::MPEG::File::ID3v1;
    }
    const auto version = choices.id3v2Version == 4 ? TagLib::ID3v2::v4 : TagLib::ID3v2::v3;
    if (!file.save(tags, TagLib::File::StripOthers, version, TagLib::File::DoNotDuplicate))
        throw shell::Failure(QStringLiteral("TagLib could not write the tags"));
    return note;
}

} // namespace convert
