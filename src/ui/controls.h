#pragma once
// The designed control kinds: push buttons, the captioned progress bar, and the
// report-style list view with one column that accepts dropped files.

#include "shell/views.h"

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

// A list of text rows addressed 1..count, shown as a report with column headers.
class ListView : public QTreeWidget, public shell::RowSink {
    Q_OBJECT
  public:
    explicit ListView(QWidget* parent);
    void appendRow(const QString& text) override { addRow(text); }
    void appendRows(const QStringList& texts) override;

    void addColumn(const QString& caption);
    void setColumnWidthTwips(int column, int widthTwips);

    void addRow(const QString& text);
    int rowCount() const override;
    QString rowText(int position) const; // 1-based; "" when out of range
    bool removeRow(int position);        // 1-based; false when out of range
    void clearRows();
    int selectedRow() const; // 1-based; 0 when nothing is selected
    void selectRow(int position);

    // Whether dragged data offering local files may be dropped here.
    void setAcceptsFileDrops(bool accepts);
    // Whether the last added row scrolls into view (the selection stays as it is).
    void setFollowsAddedRows(bool follows);

  signals:
    void keyDown(int key);
    void doubleClicked();
    // A row chosen by a click, by the arrow keys, or through the accessibility interface.
    void itemClicked(int position);
    void filesDropped(const QStringList& paths);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Marks selection changes the list makes itself or through its own input handling,
    // which tell of a choice in their own way (or are no choice at all).
    struct OwnSelection {
        explicit OwnSelection(ListView& list) : list_(list) { ++list_.ownSelection_; }
        ~OwnSelection() { --list_.ownSelection_; }
        ListView& list_;
    };
    void followAddedRows();

    int ownSelection_ = 0;
    bool followsAddedRows_ = false;
    QTimer addedRowTimer_;
};

// The local file paths of dragged data, in the order the source gave them; empty when
// the data carries no file list or any of its addresses is not a local file.
QStringList droppedFilePaths(const class QMimeData* data);

} // namespace ui
