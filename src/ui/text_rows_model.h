#pragma once
// The rows of a long list of texts, kept packed: every text side by side in one buffer
// of characters, and where each ends. A row then costs its characters and one number,
// not an object of its own.

#include <QAbstractListModel>
#include <QStringList>
#include <vector>

namespace ui {

class TextRowsModel : public QAbstractListModel {
  public:
    explicit TextRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // The column's caption in the header.
    void setCaption(const QString& caption);
    // Rows at the end, in order, in one change.
    void append(const QStringList& texts);
    // The row's text (from 0); "" when there is no such row.
    QString text(int row) const;
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    // Asked for every row each time the view lays the list out: answered without the
    // general checks' calls.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

  private:
    qsizetype startOf(int row) const { return row == 0 ? 0 : ends_[size_t(row) - 1]; }

    QString caption_;
    QString characters_;          // grows in place as a string does, without copying its rows
    std::vector<qsizetype> ends_; // one past each row's last character
};

} // namespace ui
