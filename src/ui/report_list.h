#pragma once
// What the report-style lists share, whatever holds their rows: the look (one captioned
// column under a header that stays readable, rows in full colour), how a click, the arrow
// keys or a screen reader choose a row, rows addressed 1..count, the newest row followed
// into view, and dropped files taken as a copy.

#include "ui/design.h"

#include <QDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

class QMimeData;

namespace ui {

// The report look: a header whose captions stay readable, no tree decoration, one row
// selected at a time, rows in full colour whatever has the focus, readable when selected.
void useReportLook(QTreeView& view);

// The local file paths of dragged data, in the order the source gave them; empty when
// the data carries no file list or any of its addresses is not a local file.
QStringList droppedFilePaths(const QMimeData* data);

// A drop only lists the paths, so it answers Copy whatever the drag source proposes: a
// source told "move" may delete its originals. A source that offers no copy is refused.
bool acceptDropAsCopy(QDropEvent* event);

// `View` is QTreeView or a view made on it; the rows are the model's top-level rows.
// `List`, the class made on this one, tells of a choice, a key, a double click and a drop
// through its signals itemClicked(int position), keyDown(int key), doubleClicked() and
// filesDropped(const QStringList& paths).
template <class View, class List> class ReportList : public View {
  public:
    // `model`, when given, holds the rows (else the view's own model does).
    explicit ReportList(QWidget* parent, QAbstractItemModel* model = nullptr) : View(parent) {
        if (model) // through the base class: an item view of its own keeps its model private
            static_cast<QAbstractItemView&>(*this).setModel(model);
        useReportLook(*this);
        // A row chosen from outside the list's own input (a screen reader selecting it) is
        // chosen as a click would choose it.
        QObject::connect(this->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                         [this](const QItemSelection& selected) {
                             if (ownSelection_ > 0 || selected.isEmpty())
                                 return;
                             rowChosen(selected.indexes().first().row() + 1);
                         });
        addedRowTimer_.setSingleShot(true);
        QObject::connect(&addedRowTimer_, &QTimer::timeout, this,
                         [this] { scrollToRow(rowCount()); });
    }

    int rowCount() const { return this->model()->rowCount(); }
    // 1-based; 0 when nothing is selected.
    int selectedRow() const {
        const QModelIndexList selected = this->selectionModel()->selectedRows();
        return selected.isEmpty() ? 0 : selected.first().row() + 1;
    }
    void selectRow(int position) {
        const QModelIndex row = rowIndex(position);
        const OwnSelection own(*this);
        if (row.isValid())
            this->setCurrentIndex(row);
    }
    void scrollToRow(int position) {
        if (const QModelIndex row = rowIndex(position); row.isValid())
            this->scrollTo(row);
    }
    // Where the row (from 1) is drawn in the viewport; empty when there is no such row.
    QRect rowRect(int position) const { return this->visualRect(rowIndex(position)); }

    void setColumnWidthTwips(int column, int widthTwips) {
        this->setColumnWidth(column, twips(widthTwips));
    }
    // Whether dragged data offering local files may be dropped here.
    void setAcceptsFileDrops(bool accepts) {
        this->setAcceptDrops(accepts);
        this->viewport()->setAcceptDrops(accepts);
        this->setDragDropMode(accepts ? QAbstractItemView::DropOnly
                                      : QAbstractItemView::NoDragDrop);
    }
    // Whether the last added row scrolls into view (the selection stays as it is).
    void setFollowsAddedRows(bool follows) { followsAddedRows_ = follows; }

  protected:
    List& list() { return static_cast<List&>(*this); }
    // A row (from 1) chosen by a click, by the arrow keys, or through the accessibility
    // interface.
    void rowChosen(int position) { emit list().itemClicked(position); }

    // Marks selection changes the list makes itself or through its own input handling,
    // which tell of a choice in their own way (or are no choice at all).
    struct OwnSelection {
        explicit OwnSelection(ReportList& list) : list_(list) { ++list_.ownSelection_; }
        ~OwnSelection() { --list_.ownSelection_; }
        ReportList& list_;
    };

    QModelIndex rowIndex(int position) const {
        return position >= 1 ? this->model()->index(position - 1, 0) : QModelIndex();
    }

    // Rows always go in at the end. Many added at once scroll the list once, when the
    // adding lets events through.
    void followAddedRows() {
        if (followsAddedRows_ && !addedRowTimer_.isActive())
            addedRowTimer_.start(0);
    }

    void keyPressEvent(QKeyEvent* event) override {
        emit list().keyDown(event->key());
        const QPersistentModelIndex before = this->currentIndex();
        {
            const OwnSelection own(*this);
            View::keyPressEvent(event);
        }
        const QModelIndex after = this->currentIndex();
        if (after.isValid() && after != before)
            rowChosen(after.row() + 1);
    }
    void mousePressEvent(QMouseEvent* event) override {
        {
            const OwnSelection own(*this);
            View::mousePressEvent(event);
        }
        const QModelIndex row = this->indexAt(event->position().toPoint());
        if (row.isValid() && event->button() == Qt::LeftButton)
            rowChosen(row.row() + 1);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const OwnSelection own(*this);
        View::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const OwnSelection own(*this);
        View::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        {
            const OwnSelection own(*this);
            View::mouseDoubleClickEvent(event);
        }
        emit list().doubleClicked();
    }
    void dragEnterEvent(QDragEnterEvent* event) override { acceptDropAsCopy(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { acceptDropAsCopy(event); }
    void dropEvent(QDropEvent* event) override {
        if (acceptDropAsCopy(event))
            emit list().filesDropped(droppedFilePaths(event->mimeData()));
    }

  private:
    int ownSelection_ = 0;
    bool followsAddedRows_ = false;
    QTimer addedRowTimer_;
};

} // namespace ui
