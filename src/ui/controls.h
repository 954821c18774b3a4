#pragma once
// The designed control kinds: push buttons, the captioned progress bar, and the
// report-style list view of items.

#include "shell/views.h"
#include "ui/report_list.h"

#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>

namespace ui {

class PushButton : public QPushButton {
    Q_OBJECT
  public:
    PushButton(const QString& caption, QWidget* parent);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows its caption on the bar; the value runs from 0 to 100.
class ProgressBar : public QProgressBar, public shell::ProgressView {
    Q_OBJECT
  public:
    explicit ProgressBar(QWidget* parent);
    void setValue(int percent) override { QProgressBar::setValue(percent); }
    void setCaption(const QString& caption) override;
    const QString& caption() const { return caption_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString caption_;
    // Set where the style fades the caption below readable: the bar draws it itself.
    bool drawsOwnCaption_ = false;
};

// A list of text rows addressed 1..count, shown as a report with column headers, whose
// rows are items that may carry a font and a tool tip of their own.
class ListView : public ReportList<QTreeWidget, ListView>, public shell::RowSink {
    Q_OBJECT
  public:
    explicit ListView(QWidget* parent);
    void appendRow(const QString& text) override { addRow(text); }
    void appendRows(const QStringList& texts) override;

    void addColumn(const QString& caption);

    void addRow(const QString& text);
    int rowCount() const override { return ReportList::rowCount(); }
    QString rowText(int position) const; // 1-based; "" when out of range
    bool removeRow(int position);        // 1-based; false when out of range
    void clearRows();

  signals: // as ReportList tells them
    void itemClicked(int position);
    void keyDown(int key);
    void doubleClicked();
    void filesDropped(const QStringList& paths);
};

} // namespace ui
