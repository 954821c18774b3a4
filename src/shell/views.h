#pragma once
// What the features ask of the windows they work for, kept small so that a window, a
// terminal or a test can stand behind each of them.

#include <QString>
#include <QStringList>

namespace shell {

// The working pointer of the window a feature acts for. Busy work sets it at its start
// and clears it at its end.
class BusyPointer {
  public:
    virtual ~BusyPointer() = default;
    virtual void setBusy(bool busy) = 0;
};

// A list that grows by rows of text (the source list).
class RowSink {
  public:
    virtual ~RowSink() = default;
    virtual void appendRow(const QString& text) = 0;
    // Several rows at the end, in order; a list may take them in one change.
    virtual void appendRows(const QStringList& texts) {
        for (const QString& text : texts)
            appendRow(text);
    }
    // The rows listed now.
    virtual int rowCount() const = 0;
};

// Where a long run shows how far it is: a value from 0 to 100 and a caption.
class ProgressView {
  public:
    virtual ~ProgressView() = default;
    virtual void setValue(int percent) = 0;
    virtual void setCaption(const QString& caption) = 0;
};

// The list a run's sources came from, as it stands while the run goes on: rows may be
// removed meanwhile, and a removed row is passed over when its turn comes.
class SourceRows {
  public:
    virtual ~SourceRows() = default;
    // The row (from 1) that the run's source at `position` (from 1, as the run was
    // given them) holds now; 0 once it is gone.
    virtual int rowNow(int position) const = 0;
    // The rows listed now.
    virtual int count() const = 0;
};

} // namespace shell
