#pragma once
// The rows of a list model as a run's sources: the paths in the first column as they
// stand when the run starts, and which of those rows are still listed later.

#include "shell/views.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QStringList>

class QAbstractItemModel;

namespace shell {

class ModelRows : public SourceRows {
  public:
    explicit ModelRows(const QAbstractItemModel& model);

    // The text of each row's first column, in row order, as the rows were taken.
    const QStringList& paths() const { return paths_; }
    int rowNow(int position) const override;
    int count() const override;

  private:
    const QAbstractItemModel& model_;
    QList<QPersistentModelIndex> rows_;
    QStringList paths_;
};

} // namespace shell
