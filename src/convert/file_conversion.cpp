#include "convert/file_conversion.h"
#include "convert/cover_art.h"
#include "convert/ffmpeg_step.h"
#include "convert/lame_step.h"
#include "convert/mp3_result.h"
#include "convert/run_folder.h"
#include "shell/failure.h"
#include "shell/handed_files.h"
#include "shell/path_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <sys/stat.h>

namespace convert {

namespace {

QString withoutPictureNote(const QString& picture, const QString& problem) {
    return QStringLiteral("was converted without the picture '%1' (%2)").arg(picture, problem);
}

} // namespace

FileConversion::FileConversion(const JobSetting& setting, QString source)
    : setting_(setting),
      runner_(setting.processes, setting.lifetime, setting.progress, setting.modals),
      encoder_(setting.processes, setting.lifetime) {
    report_.source = std::move(source);
}

FileConversion::~FileConversion() {
    if (!over_)
        removeFiles();
}

void FileConversion::start(Ended ended) {
    ended_ = std::move(ended);
    openSource();
    if (over_)
        return;
    if (!step(Step::DrawName, [&] {
            converted_ = drawConvertedFilePath(setting_.random, setting_.clock, setting_.runFolder);
        })) {
        end(FileReport::Result::StepFailed);
        return;
    }
    cover_ = coverPicture();
    if (setting_.choices.encodeOnce) {
        startPipe();
        return;
    }
    runner_.start(
        setting_.appFolder + QStringLiteral("/ffmpeg"),
        ffmpegArguments(opened_->pathForTool(), converted_),
        [this](const ToolOutcome& outcome) { ffmpegEnded(outcome); }, opened_->descriptor());
}

void FileConversion::openSource() {
    // A source that is not a regular file now (a FIFO, a device, a folder, gone) would
    // block ffmpeg or give nothing: no tool starts for it. The job opens it itself and
    // ffmpeg reads that open file, so a name swapped after the check changes nothing.
    if (std::optional<OpenedSource> opened = OpenedSource::open(report_.source))
        opened_.emplace(std::move(*opened));
    if (!opened_) {
        end(shell::pathIsOthersLink(report_.source) ? FileReport::Result::OthersLink
            : QFileInfo::exists(report_.source)     ? FileReport::Result::NotRegularFile
                                                    : FileReport::Result::NoSuchFile);
        return;
    }
    const struct stat& status = opened_->status();
    report_.openedSource = {qint64(status.st_size),
                            qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
    sourceMode_ = opened_->mode();
    declaredSeconds_ = opened_->declaredSeconds();
    sourceIsFlac_ = opened_->holdsFlacStream();
    metadata_ = opened_->metadata().value_or(FlacMetadata{});
}

CoverPicture FileConversion::coverPicture() {
    // The source's own picture, else (when asked for) its folder's art; made to fit when
    // asked for, else byte for byte. A picture that cannot be used is named, and the file
    // converts without it.
    const Mp3Choices& choices = setting_.choices;
    CoverPicture cover;
    QString folderPicture;
    const std::optional<FlacPicture> own = metadata_.mainPicture();
    if (own) {
        cover.type = own->type;
        cover.mime = own->mime;
        cover.bytes = readFileBytes(opened_->descriptor(), own->dataOffset, own->dataLength);
    } else if (choices.embedFolderArt) {
        QStringList othersLinks;
        const QStringList pictures =
            albumArtFiles(QFileInfo(report_.source).absolutePath(), &othersLinks);
        for (const QString& link : std::as_const(othersLinks))
            addNote(withoutPictureNote(link, shell::kOthersLink));
        for (const QString& art : pictures) {
            const PictureFile file = readPictureFile(art);
            if (file.problem.isEmpty()) {
                cover.bytes = file.bytes;
                folderPicture = art;
                // The result is readable by no more people than its picture either.
                sourceMode_ &= file.mode | ~mode_t(0444);
                break;
            }
            addNote(withoutPictureNote(art, file.problem));
        }
    }
    if (cover.bytes.isEmpty() || (own && choices.artSize <= 0))
        return cover;
    // A folder's picture is decoded before it is embedded: a damaged one is left out.
    const Picture fitted = fittedPicture(cover.bytes, choices.artSize, setting_.appFolder, !own);
    if (!fitted.format.isEmpty()) {
        cover.bytes = fitted.bytes;
    } else if (own) {
        addNote(QStringLiteral("keeps its own picture unscaled (%1)").arg(fitted.problem));
    } else {
        addNote(withoutPictureNote(folderPicture, fitted.problem));
        cover.bytes.clear();
    }
    return cover;
}

void FileConversion::ffmpegEnded(const ToolOutcome& outcome) {
    if (setting_.lifetime.ending()) {
        end(FileReport::Result::ToolFailed);
        return;
    }
    ToolOutcome told = outcome;
    // ffmpeg names the source as it was handed over; what the user knows is its name.
    told.errorTail.replace(opened_->pathForTool().toUtf8(), QFile::encodeName(report_.source));
    report_.tools << told;
    opened_.reset(); // lame has no need of it
    if (!outcome.succeeded()) {
        // What a failed ffmpeg leaves (an empty or tag-only file) is no result.
        end(decoderFailure(outcome));
        return;
    }
    if (!QFileInfo(converted_).isFile()) {
        end(FileReport::Result::NoAudio);
        return;
    }
    // The choice is read once, so that every step agrees on lame's output name, which
    // goes beside the converted file; the name is taken before lame starts, so that
    // nobody can plant a link there meanwhile.
    QString output;
    const std::optional<QStringList> lameArgs = lameChoice(converted_, [&](const QString& choice) {
        return output = reencodeFilePath(setting_.runFolder, converted_, choice);
    });
    if (!lameArgs)
        return;
    if (!step(Step::ReserveLameOutput, [&] {
            shell::reserveNewFile(output);
            reencoded_ = output;
        })) {
        end(FileReport::Result::StepFailed);
        return;
    }
    runner_.start(setting_.appFolder + QStringLiteral("/lame"), *lameArgs,
                  [this](const ToolOutcome& ended) { lameEnded(ended); });
}

std::optional<QStringList>
FileConversion::lameChoice(const QString& input,
                           const std::function<QString(const QString&)>& outputFor) {
    QStringList arguments;
    if (!step(Step::ReadBitrate, [&] {
            arguments = lameArgumentsFor(setting_.choices.vbrQuality, setting_.bitrateText, input,
                                         outputFor);
        })) {
        end(FileReport::Result::StepFailed);
        return std::nullopt;
    }
    return arguments;
}

void FileConversion::lameEnded(const ToolOutcome& outcome) {
    report_.tools << outcome;
    if (setting_.lifetime.ending() || !outcome.succeeded()) {
        end(FileReport::Result::ToolFailed);
        return;
    }
    if (!holdsMpegAudioFrame(reencoded_)) {
        end(FileReport::Result::NoAudio);
        return;
    }
    if (!step(Step::ReplaceConverted, [&] { shell::replaceFile(reencoded_, converted_); })) {
        end(FileReport::Result::StepFailed);
        return;
    }
    reencoded_.clear();
    writeTags();
    checkResult();
}

void FileConversion::startPipe() {
    // lame writes the converted file itself; its name is taken first, so that nobody can
    // plant a link there meanwhile.
    const std::optional<QStringList> lameArgs =
        lameChoice(QStringLiteral("-"), [this](const QString&) { return converted_; });
    if (!lameArgs)
        return;
    if (!step(Step::ReserveLameOutput, [&] { shell::reserveNewFile(converted_); })) {
        converted_.clear(); // not ours
        end(FileReport::Result::StepFailed);
        return;
    }
    const QString ffmpeg = setting_.appFolder + QStringLiteral("/ffmpeg");
    const QString lame = setting_.appFolder + QStringLiteral("/lame");
    const QStringList decodeArgs = ffmpegDecodeArguments(opened_->pathForTool());
    auto [decoder, encoder] =
        setting_.processes.startPiped(ffmpeg, decodeArgs, opened_->descriptor(), lame, *lameArgs);
    const bool decoding = bool(decoder.process);
    runner_.watch(ffmpeg, decodeArgs, std::move(decoder),
                  [this](const ToolOutcome& ended) { pipedToolEnded(ended, true); });
    if (decoding)
        encoder_.watch(lame, *lameArgs, std::move(encoder),
                       [this](const ToolOutcome& ended) { pipedToolEnded(ended, false); });
}

void FileConversion::pipedToolEnded(ToolOutcome outcome, bool decoder) {
    if (decoder)
        outcome.errorTail.replace(opened_->pathForTool().toUtf8(),
                                  QFile::encodeName(report_.source));
    (decoder ? decoded_ : encoded_) = std::move(outcome);
    if (!decoded_ || (decoded_->started && !encoded_))
        return; // the other tool is still running
    // When both fail, ffmpeg is the cause unless it only lost its reader; the cause is
    // told last, where the report looks for the reason.
    const bool encoderFailed = encoded_ && !encoded_->succeeded();
    const bool lostItsReader =
        decoded_->endingSignal == SIGPIPE || decoded_->errorTail.contains("Broken pipe");
    const bool decoderFailed = !decoded_->succeeded() && !(encoderFailed && lostItsReader);
    if (!decoderFailed)
        report_.tools << *decoded_;
    if (encoded_)
        report_.tools << *encoded_;
    if (decoderFailed)
        report_.tools << *decoded_;
    opened_.reset();
    if (setting_.lifetime.ending() || decoderFailed || encoderFailed) {
        end(decoderFailed && !setting_.lifetime.ending() ? decoderFailure(*decoded_)
                                                         : FileReport::Result::ToolFailed);
        return;
    }
    if (!holdsMpegAudioFrame(converted_)) {
        end(FileReport::Result::NoAudio);
        return;
    }
    writeTags();
    checkResult();
}

FileReport::Result FileConversion::decoderFailure(const ToolOutcome& outcome) const {
    // ffmpeg that said no to a source without a FLAC stream says why.
    const bool refused = outcome.started && outcome.endingSignal == 0 && !sourceIsFlac_;
    return refused ? FileReport::Result::NotFlac : FileReport::Result::ToolFailed;
}

void FileConversion::writeTags() {
    // A file whose tags cannot be written still has its audio.
    try {
        addNote(writeMp3Tags(converted_, metadata_, cover_, setting_.choices));
    } catch (...) {
        addNote(QStringLiteral("could not be tagged: ") + shell::describeCurrentException());
    }
    cover_ = {};
}

void FileConversion::checkResult() {
    const Mp3Result mp3 = inspectMp3(converted_);
    if (!mp3.holdsAudio) {
        end(FileReport::Result::NoAudio);
        return;
    }
    // Readable by those who may read its source (inside the private run folder): saves
    // take no more readers than that.
    ::chmod(QFile::encodeName(converted_).constData(), 0600 | (sourceMode_ & 0044));
    report_.converted =
        shell::ConvertedFile{displayName(report_.source), converted_, report_.source};
    addNote(shortResultNote(declaredSeconds_, mp3.seconds));
    end(FileReport::Result::Converted);
}

void FileConversion::addNote(const QString& note) {
    if (note.isEmpty())
        return;
    report_.note += (report_.note.isEmpty() ? QString() : QStringLiteral("; ")) + note;
}

void FileConversion::end(FileReport::Result result) {
    report_.result = result;
    // A file that gave no result leaves nothing behind; lame's output never stays.
    if (result != FileReport::Result::Converted)
        report_.converted.reset();
    removeFiles();
    opened_.reset();
    over_ = true;
    if (const Ended ended = std::exchange(ended_, {}))
        ended();
}

template <class Work> bool FileConversion::step(Step which, Work&& work) {
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        report_.failedStep = StepFailure{which, shell::describeCurrentException(), QString()};
        return false;
    }
}

void FileConversion::removeFiles() {
    if (!reencoded_.isEmpty())
        shell::deleteFileQuietly(std::exchange(reencoded_, QString()));
    if (!converted_.isEmpty() && !report_.converted)
        shell::deleteFileQuietly(converted_);
}

} // namespace convert
