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

namespace results {
class MediaPlayer;
}

class Form2 : public QWidget {
    Q_OBJECT
  public:
    Form2(shell::AppContext& context, QWidget& mainWindow);
    ~Form2() override;

    // The load sequence; runs once, when the conversion run first uses the window.
    void Form_Load();

    void ListView1_ItemClick(int position);
    void PushButton6_Click();
    void PushButton7_Click();
    void PushButton8_Click();
    void Text1_Change();

    // Deletes every converted file that still exists after the player let go.
    void discardConvertedFiles();

    shell::AppContext& context() { return context_; }
    WindowPointer& pointer() { return pointer_; }

    // Full paths of the converted files, paired by position with the rows of ListView1.
    QStringList mColMP4Files;

    ui::ListView* ListView1;
    results::MediaPlayer* WindowsMediaPlayer1;
    QGroupBox* Frame1;
    QLineEdit* Text1;
    ui::PushButton* PushButton7;
    ui::PushButton* PushButton8;
    ui::PushButton* PushButton6;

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
