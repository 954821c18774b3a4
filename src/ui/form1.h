#pragma once
// The main window: the source list, the four ways of adding to it, the bitrate
// choice and "Start Converting".

#include "shell/app_context.h"
#include "shell/skin.h"
#include "ui/controls.h"
#include "ui/pointer.h"

#include <QComboBox>
#include <QGroupBox>
#include <QWidget>
#include <memory>

class Form2;
class Splash;

class Form1 : public QWidget {
    Q_OBJECT
  public:
    explicit Form1(shell::AppContext& context);
    ~Form1() override;

    // The start-up sequence; runs once before the window is first shown.
    void Form_Load();

    // The results window, loaded (hidden) on first use.
    Form2& form2();
    bool form2Loaded() const { return form2_ != nullptr; }
    Splash* splash() const { return splash_.get(); }

    shell::AppContext& context() { return context_; }
    WindowPointer& pointer() { return pointer_; }

    // Source list.
    void ListView1_KeyDown(int key);
    void ListView1_DblClick();
    void PushButton4_Click();
    // Adding files.
    void PushButton1_Click();
    void PushButton3_Click();
    void PushButton5_Click();
    void ListView1_OLEDragDrop(const QStringList& paths);
    // Bitrate choice.
    void Combo1_Click();
    void Combo1_Change();
    // Conversion run.
    void PushButton2_Click();
    bool converting() const { return converting_; }

    // Designed controls.
    ui::ListView* ListView1;
    ui::PushButton* PushButton1;
    ui::PushButton* PushButton3;
    ui::PushButton* PushButton4;
    ui::PushButton* PushButton5;
    QGroupBox* Frame2;
    QComboBox* Combo1;
    ui::PushButton* PushButton2;
    ui::ProgressBar* ProgressBar1;
    QPushButton* Command1;
    shell::SkinFramework SkinFramework1;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void wireEvents();
    void setUpSourceListColumn();
    void fillBitrateList();

    shell::AppContext& context_;
    WindowPointer pointer_;
    std::unique_ptr<Form2> form2_;
    std::unique_ptr<Splash> splash_;
    bool converting_ = false;
};
