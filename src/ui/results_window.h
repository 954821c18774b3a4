#pragma once
// The results window: lists the converted files, previews them, saves them into the
// output folder, and discards them on "< Back" or when closed.

#include "results/converted_files.h"
#include "results/output_folder.h"
#include "results/results_saver.h"
#include "shell/app_context.h"
#include "shell/converted_file.h"
#include "ui/controls.h"
#include "ui/pointer.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QWidget>
#include <memory>

namespace ui {
class Announcer;
class PreviewPlayer;
} // namespace ui

class ResultsWindow : public QWidget {
    Q_OBJECT
  public:
    // `player`, when given, is a preview player made beforehand, which the window takes;
    // else the window makes one with the player module, loading it now if need be.
    ResultsWindow(shell::AppContext& context, QWidget& mainWindow,
                  std::unique_ptr<ui::PreviewPlayer> player = nullptr);
    ~ResultsWindow() override;

    // The load sequence; runs once, when the conversion run first uses the window.
    void load();
    bool loaded() const { return loaded_; }

    // Takes over a run's files in place of the last run's: lists them, starts playing
    // the first (its row marked as playing) and shows the window. `summary` ("Converted 4
    // of 5 files") is what a screen reader tells with the window as it opens.
    void showResults(const shell::ConvertedBatch& batch, const QString& summary = {});

    // Tells, on the window and to a screen reader, that `count` more files joined the main
    // window's list (handed over by another start); the note counts every file since the
    // window showed these results.
    void tellFilesAdded(int added);
    QString notice() const;

    // "< Back": discards the converted files and returns to the main window.
    void goBack();

    const results::ConvertedFiles& convertedFiles() const { return convertedFiles_; }
    WindowPointer& pointer() { return pointer_; }

    ui::ListView* resultsList;
    ui::PreviewPlayer* player;
    QGroupBox* outputFrame;
    QLineEdit* outputFolderEdit;
    ui::PushButton* browseButton;
    ui::PushButton* backButton;
    ui::PushButton* saveButton;
    ui::Announcer* noticeLabel;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildControls(std::unique_ptr<ui::PreviewPlayer> madePlayer);
    void wireEvents();
    void playRow(int position);
    // Plays a row's file under the row's name and marks the row as the one playing.
    void startPlaying(int position);
    void markPlayingRow(int position);
    void saveResults();
    void pickOutputFolder();
    void outputFolderChanged();
    // The player lets go of its file, so that the file can be deleted.
    void releasePlayer();

    shell::AppContext& context_;
    QWidget& mainWindow_;
    WindowPointer pointer_;
    results::ConvertedFiles convertedFiles_;
    int filesAddedSinceShown_ = 0;
    results::OutputFolder outputFolder_;
    results::ResultsSaver saver_;
    bool loaded_ = false;
};
