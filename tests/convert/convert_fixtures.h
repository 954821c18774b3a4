#pragma once
// Helpers shared by the conversion tests: stand-in tools, MP3 files made with the
// real tools, what ffprobe says about them, and views that record what a run shows.

#include "convert/conversion_run.h"
#include "convert/tool_runner.h"
#include "shell/views.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

class QAbstractItemModel;

namespace convertfixtures {

// A case with an application folder holding the real tools (or stand-ins), a folder
// for sources, and a temporary folder of its own that TEMP names while it runs.
struct ConversionCase : testing::Test {
    QString temp = testenv::freshFolder(QStringLiteral("temp"));
    QByteArray oldTemp = qgetenv("TEMP");
    QString tools = testenv::makeAppFolder();
    QString sources = testenv::freshFolder(QStringLiteral("sources"));
    fakes::TestApp app{tools};

    void SetUp() override { qputenv("TEMP", QFile::encodeName(temp)); }
    void TearDown() override { qputenv("TEMP", oldTemp); }
    // Draws spread over the nine digits, enough for the names of any case's files.
    void drawEvenly() {
        for (int i = 0; i < 100; ++i)
            app.random.draws.push_back((i % 9 + 0.5) / 9.0);
    }
};

// Keeps every value and caption it is given.
struct RecordingProgress : shell::ProgressView {
    void setValue(int percent) override { values << percent; }
    void setCaption(const QString& text) override { captions << text; }
    QString caption() const { return captions.value(captions.size() - 1); }
    // The count of the last "Please wait.. <count>" shown; 0 when none was.
    int lastCount() const;
    QList<int> values;
    QStringList captions;
};

// Keeps every change of the pointer, busy or not.
struct RecordingPointer : shell::BusyPointer {
    void setBusy(bool busy) override { changes << busy; }
    bool busy() const { return !changes.isEmpty() && changes.last(); }
    QList<bool> changes;
};

// A modal dialog the test opens and closes: what waits for it runs once it is closed.
struct ScriptedModals : platform::ModalDialogs {
    bool open() const override { return isOpen; }
    void whenClosed(QObject* context, std::function<void()> then) override;
    void close();
    bool isOpen = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

// A gate a stand-in tool waits at without polling: a FIFO the test holds open, so that a
// tool's `waitHere()` blocks until the test, or another tool's `passWord()`, lets one
// waiting tool through.
class Gate {
  public:
    explicit Gate(const QString& path);
    ~Gate();
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    QByteArray waitHere() const; // shell words that block until the gate is passed
    QByteArray passWord() const; // shell words that let one waiting tool through
    void pass();                 // the same, from the test

  private:
    QByteArray path_;
    int descriptor_ = -1;
};

// Writes an executable shell script named `name` into `folder`.
void writeScript(const QString& folder, const QString& name, const QByteArray& body);

// A short MP3 file made by ffmpeg from a generated FLAC file; empty on failure.
QString makeMp3(const QString& folder, const QString& name, double seconds = 1.0);

// The bit rate of the first audio stream in bit/s, per ffprobe; 0 when unreadable.
int audioBitrate(const QString& path);

// ffprobe's value of a format tag, e.g. "title".
QString formatTag(const QString& path, const QString& tag);

// The number of attached pictures (cover art) ffprobe finds.
int attachedPictures(const QString& path);

// The run folders of this process in a temporary folder (full paths).
QStringList runFoldersIn(const QString& temporaryFolder);

// Mean level in dB of a file's audio above `hertz` (three high-pass stages), per ffmpeg;
// NaN when it cannot be measured.
double levelAbove(const QString& path, int hertz);

// Everything in a temporary folder but what the sound system keeps there (pulse-*).
QStringList leftIn(const QString& temporaryFolder);

// Shell words that leave a stand-in tool's last argument (its output file) in $out.
inline constexpr char kLastArgumentToOut[] = "for out; do :; done; ";

QByteArray fileContent(const QString& path);

// Runs a tool and waits, events going on, until its end is told: its exit code, 128 plus
// the signal that ended it, or the start error's number plus kObjectErrorBase.
int runToEnd(convert::ToolRunner& runner, const QString& program, const QStringList& arguments,
             convert::ToolOutcome* outcome = nullptr);

// Starts a run over the rows of `list` and waits until its report comes. Nothing when no
// run started or the program ended during it; `report`, when given, gets the report.
std::optional<shell::ConvertedBatch> convertToEnd(convert::ConversionRun& conversion,
                                                  const QAbstractItemModel& list,
                                                  std::function<QString()> bitrateText,
                                                  convert::RunReport* report = nullptr);

} // namespace convertfixtures
