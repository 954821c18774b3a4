#include "ui/source_list_view.h"

namespace ui {

// The model is made ahead of the view, which takes it at once, and is the view's own.
SourceListView::SourceListView(QWidget* parent)
    : ReportList(parent, new TextRowsModel), rows_(*static_cast<TextRowsModel*>(model())) {
    rows_.setParent(this);
}

// One row alone: the view lays the list out in the event loop's next pass, once for all
// the rows added meanwhile.
void SourceListView::appendRow(const QString& text) {
    const OwnSelection own(*this);
    rows_.append({text});
    followAddedRows();
}

void SourceListView::appendRows(const QStringList& texts) {
    if (texts.isEmpty())
        return;
    const OwnSelection own(*this);
    rows_.append(texts);
    // The view lays its rows out at once, within the adding's time rather than in the
    // event loop's next pass.
    executeDelayedItemsLayout();
    followAddedRows();
}

bool SourceListView::removeRow(int position) {
    const OwnSelection own(*this);
    return rows_.removeRows(position - 1, 1);
}

void SourceListView::clearRows() {
    const OwnSelection own(*this);
    rows_.clear();
}

} // namespace ui
