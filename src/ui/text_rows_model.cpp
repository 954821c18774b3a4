/*
 * Keeps every row's text in one character buffer and, in ends_, the running offset where each row
 * stops, so a row is read back as the slice between the previous row's end and its own. Appending
 * adds text and offsets at the tail, and removing cuts one span and shifts the later offsets. Each
 * change sits inside the matching begin/end notifications so attached views stay in step.
 */
#include "ui/text_rows_model.h"

#include <algorithm>

namespace ui {

void TextRowsModel::setCaption(const QString& caption) {
    caption_ = caption;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void TextRowsModel::append(const QStringList& texts) {
    if (texts.isEmpty())
        return;
    const int first = rowCount();
    // With 3 rows and 2 texts appended, the view is told of new rows 3 to 4 before any data
    // changes.
    beginInsertRows({}, first, first + int(texts.size()) - 1);
    for (const QString& text : texts) {
        characters_.append(text);
        // Offsets are running totals: "ab" then "cde" give ends 2 and 5.
        ends_.push_back(characters_.size());
    }
    endInsertRows();
}

QString TextRowsModel::text(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    const qsizetype start = startOf(row);
    // For row 1 above, start is 2 and the length is 5 - 2 = 3, giving "cde".
    return characters_.mid(start, ends_[size_t(row)] - start);
}

void TextRowsModel::clear() {
    if (ends_.empty())
        return;
    beginResetModel();
    // Given back, not kept for the next rows: a long list's buffer is large.
    characters_ = QString();
    ends_ = {};
    endResetModel();
}

int TextRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ends_.size());
}

QModelIndex TextRowsModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || size_t(row) >= ends_.size() || parent.isValid())
        return {};
    return createIndex(row, 0);
}

Qt::ItemFlags TextRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant TextRowsModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return text(index.row());
}

QVariant TextRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section != 0)
        return {};
    return caption_;
}

bool TextRowsModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    const qsizetype start = startOf(row);
    // Removing rows 0 and 1 of ends 2, 5, 7: start 0, removed 5, so the buffer loses its first 5
    // characters.
    const qsizetype removed = ends_[size_t(row + count) - 1] - start;
    characters_.remove(start, removed);
    const auto gone = ends_.begin() + row;
    ends_.erase(gone, gone + count);
    // Without this shift the remaining end 7 would point past the shortened buffer; it becomes 2.
    std::for_each(ends_.begin() + row, ends_.end(), [removed](qsizetype& end) { end -= removed; });
    endRemoveRows();
    return true;
}

} // namespace ui
