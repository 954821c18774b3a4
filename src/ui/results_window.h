#pragma once
// The results window: lists the converted files, previews them, saves them into the
// output folder, and discards them on "< Back" or when closed.

#include "shell/app_context.h"
#include "ui/controls.h"
#include "ui/pointer.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace ui {
class MediaPlayer;
}

class ResultsWindow : public QWidget {
    Q_OBJECT
  public:
    ResultsWindow(shell::AppContext& context, QWidget& mainWindow);
    ~ResultsWindow() override;

    // The load sequence; runs once, when the conversion run first uses the window.
    void load();

    void playRow(int position);
    void saveResults();
    void pickOutputFolder();
    void goBack();
    void outputFolderChanged();

    // Deletes every converted file that still exists after the player let go.
    void discardConvertedFiles();

    shell::AppContext& context() { return context_; }
    WindowPointer& pointer() { return pointer_; }

    // Full paths of the converted files, paired by position with the rows of ListView1.
    QStringList convertedFiles;

    ui::ListView* resultsList;
    ui::MediaPlayer* player;
    QGroupBox* outputFrame;
    QLineEdit* outputFolderEdit;
    ui::PushButton* browseButton;
    ui::PushButton* backButton;
    ui::PushButton* saveButton;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildControls();
    void wireEvents();

    shell::AppContext& context_;
    QWidget& mainWindow_;
    WindowPointer pointer_;
    bool loaded_ = false;
};
