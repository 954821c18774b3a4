#pragma once
// A results window filled the way a conversion run fills it, with real MP3 files made
// by ffmpeg, and a stand-in main window that counts closes.

#include "support/fake_platform.h"
#include "support/test_env.h"
#include "support/media_player_of.h"
#include "ui/results_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

namespace resultstest {

// A short MP3 with a sine tone.
inline bool makeMp3(const QString& path, double seconds = 1.0) {
    testenv::runTool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                      QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=660:duration=%1").arg(seconds),
                      QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), path});
    return QFileInfo(path).size() > 0;
}

inline QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MainWindowStandIn : public QWidget {
  public:
    int closes = 0;

  protected:
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        QWidget::closeEvent(event);
    }
};

class ResultsWindowTest : public ::testing::Test {
  protected:
    // Loads the window on first use, then hands it a run's files as a run does: real
    // MP3 files in a run folder of their own.
    void fill(const QStringList& displayNames, double seconds = 1.0) {
        shell::ConvertedBatch batch{testenv::freshFolder(QStringLiteral("run")), {}};
        for (const QString& name : displayNames) {
            const QString path =
                batch.runFolder + QStringLiteral("/vantro%1.mp3").arg(10000000 + ++made_);
            ASSERT_TRUE(makeMp3(path, seconds)) << "ffmpeg could not make " << qPrintable(path);
            batch.files << shell::ConvertedFile{name, path, {}};
        }
        form().showResults(batch);
    }

    ResultsWindow& form() {
        if (!form_) {
            form_ = std::make_unique<ResultsWindow>(app.context, mainWindow);
            form_->load();
        }
        return *form_;
    }
    const QStringList& files() { return form().convertedFiles().paths(); }

    fakes::TestApp app;
    MainWindowStandIn mainWindow;
    std::unique_ptr<ResultsWindow> form_;

  private:
    static inline int made_ = 0;
};

} // namespace resultstest
