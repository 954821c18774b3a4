/*
 * Snapshots a model's first-column paths together with persistent indexes, so a run can later ask
 * where each snapshot row now sits, while count gives the live row count.
 */
#include "shell/model_rows.h"

#include <QAbstractItemModel>

namespace shell {

ModelRows::ModelRows(const QAbstractItemModel& model) : model_(model) {
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        rows_ << QPersistentModelIndex(index);
        paths_ << index.data().toString();
    }
}

int ModelRows::rowNow(int position) const {
    // A row removed or cleared since becomes invalid.
    const QPersistentModelIndex& row = rows_.at(position - 1);
    // Positions are one-based both ways, and 0 means the row is gone.
    return row.isValid() ? row.row() + 1 : 0;
}

int ModelRows::count() const {
    return model_.rowCount();
}

} // namespace shell
