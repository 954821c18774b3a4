#pragma once
// The main window's list of files to convert: a report with one captioned column over a
// packed model of its texts, so that a folder tree of hundreds of thousands of files
// costs little more than their paths.

#include "shell/views.h"
#include "ui/report_list.h"
#include "ui/text_rows_model.h"

namespace ui {

class SourceListView : public ReportList<QTreeView, SourceListView>, public shell::RowSink {
    Q_OBJECT
  public:
    explicit SourceListView(QWidget* parent);

    void setCaption(const QString& caption) { rows_.setCaption(caption); }
    void appendRow(const QString& text) override;
    void appendRows(const QStringList& texts) override;
    int rowCount() const override { return rows_.rowCount(); }
    QString rowText(int position) const { return rows_.text(position - 1); } // "" when none
    bool removeRow(int position); // 1-based; false when out of range
    void clearRows();

  signals: // as ReportList tells them
    void itemClicked(int position);
    void keyDown(int key);
    void doubleClicked();
    void filesDropped(const QStringList& paths);

  private:
    TextRowsModel& rows_;
};

} // namespace ui
