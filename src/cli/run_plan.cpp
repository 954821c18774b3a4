#include "cli/run_plan.h"
#include "cli/manifest.h"
#include "platform/file_systems.h"
#include "shell/failure.h"
#include "shell/visible_text.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <cstdio>
#include <unistd.h>

namespace cli {

RunPlan::RunPlan(const Options& options, RunTally& tally)
    : options_(options), tally_(tally), outputTree_(options.outputFolder) {}

bool RunPlan::makeOutputFolder() {
    const QString& folder = options_.outputFolder;
    if (QFileInfo::exists(folder))
        return true;
    if (!QDir().mkpath(folder)) {
        tally_.say(QStringLiteral("cannot make the output folder '%1'").arg(folder));
        return false;
    }
    tally_.remark(QStringLiteral("made the output folder '%1'").arg(folder));
    return true;
}

void RunPlan::prepare() {
    // Names are decided before anything converts, for the file system they go to.
    names_ = shell::NameRule::forFolder(options_.outputFolder, platform::kernelFileSystems(),
                                        options_.safeNames);
    mirror_.emplace(
        options_, *names_,
        [this](const QString& refusal) {
            tally_.troubled = true;
            tally_.say(refusal);
        },
        [this](const QString& line) { tally_.say(line); });
    listed_ = readListEntries(options_, passOverLoudly(), failLoudly());
}

PassedOver RunPlan::passOverLoudly() {
    return [this](const QString& shown, const QString& reason) { tally_.passOver(shown, reason); };
}

PassedOver RunPlan::failLoudly() {
    return [this](const QString& shown, const QString& reason) {
        tally_.failBeforeConverting(shown, reason);
    };
}

UpToDateRule RunPlan::upToDateRule() {
    return [this](const Target& target) {
        mirror_->planned(target);
        if (counting_ || options_.update)
            looked_ = results::SourceLook::at(target.source);
        if (!options_.update)
            return false;
        // Never up to date behind a link of another user's: the save says why.
        if (!reachedFolder_ || *reachedFolder_ != target.savedBelow) {
            reachedFolder_ = target.savedBelow;
            plannedFolder_ = OpenFolder();
            try {
                plannedFolder_ = outputTree_.existing(target.savedBelow);
            } catch (const shell::Failure&) {
                // Not there (yet): nothing in it is up to date.
            }
        }
        const std::optional<FileStamp> source =
            looked_.reached ? FileStamp::ofRegular(looked_.status) : std::nullopt;
        return plannedFolder_.descriptor() >= 0 &&
               mirror_->upToDate(target, source, plannedFolder_.descriptor());
    };
}

void RunPlan::forEachTarget(const PassedOver& passedOver, const PassedOver& failed,
                            const std::function<void(Target)>& take) {
    SourceStream sources(options_, listed_, passedOver, failed);
    TargetPlanner planner(options_.outputFolder, *names_, upToDateRule());
    while (const std::optional<Source> source = sources.next())
        take(planner.plan(*source));
}

int RunPlan::countSources(const std::function<void(const Target&)>& upToDate) {
    int count = 0;
    counting_ = true;
    forEachTarget(passOverLoudly(), failLoudly(), [&](const Target& target) {
        ++count;
        sources_.add(looked_);
        if (target.upToDate)
            upToDate(target);
    });
    counting_ = false;
    plannedFolder_ = OpenFolder();
    reachedFolder_.reset();
    return count;
}

QList<Target> RunPlan::nextBatch(int most) {
    if (!batchSources_) {
        // The same plan again, its names already told.
        const PassedOver silent = [](const QString&, const QString&) {};
        batchSources_ = std::make_unique<SourceStream>(options_, listed_, silent, silent);
        batchPlanner_.emplace(options_.outputFolder, *names_, upToDateRule());
    }
    QList<Target> batch;
    while (batch.size() < most) {
        const std::optional<Source> source = batchSources_->next();
        if (!source)
            break;
        Target target = batchPlanner_->plan(*source);
        if (!target.upToDate)
            batch << std::move(target);
    }
    return batch;
}

// What would be converted and where, one record a source: the source as this folder
// reaches it, a tab, the target below the output folder; each escaped (manifest.h).
int RunPlan::list() {
    const char end = options_.nulSeparated ? '\0' : '\n';
    QString here = QDir::currentPath();
    if (!here.endsWith(QLatin1Char('/')))
        here += QLatin1Char('/');
    QByteArray records;
    const auto flush = [&records] {
        std::fwrite(records.constData(), 1, size_t(records.size()), stdout);
        records.clear();
    };
    // Each part is encoded straight into the records: a library's worth of lines.
    QStringEncoder utf8(QStringEncoder::Utf8);
    const auto add = [&](QStringView text) {
        const qsizetype used = records.size();
        records.resize(used + utf8.requiredSpace(text.size()));
        records.truncate(utf8.appendToBuffer(records.data() + used, text) - records.constData());
    };
    const PassedOver tell = passOverLoudly();
    // A terminal is shown names as every line of the program shows them, their control
    // characters made visible; a pipe or a file gets records that read back.
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    const auto shownField = [terminal](const QString& field) {
        return terminal ? shell::visibleText(field) : escapedField(field);
    };
    forEachTarget(tell, tell, [&](const Target& target) {
        if (target.upToDate)
            return;
        const QString source =
            target.source.startsWith(here) ? target.source.mid(here.size()) : target.source;
        add(shownField(source));
        records += '\t';
        if (!target.savedBelow.isEmpty()) {
            add(shownField(target.savedBelow));
            records += '/';
        }
        add(shownField(target.name));
        records += end;
        if (records.size() >= 64 * 1024)
            flush();
    });
    flush();
    std::fflush(stdout);
    return tally_.passedOver == 0 ? kAllSaved : kSomeFailed;
}

} // namespace cli
