#pragma once
// The source adder on scripted fakes: a row list that records what comes in and a busy
// pointer that records when it changed.

#include "scan_tree.h"
#include "shell/views.h"
#include "sources/source_adder.h"
#include "support/fake_platform.h"

#include <functional>
#include <gtest/gtest.h>

namespace sourceviews {

class FakeRowSink : public shell::RowSink {
  public:
    void appendRow(const QString& text) override {
        rows << text;
        if (afterEachRow)
            afterEachRow();
    }
    void appendRows(const QStringList& texts) override {
        batches << int(texts.size());
        RowSink::appendRows(texts);
    }
    int rowCount() const override { return int(rows.size()); }
    QStringList rows;
    QList<int> batches; // the size of each handing on of several rows at once
    // Runs after every row, as something happening while the rows come in.
    std::function<void()> afterEachRow;
};

// Notes each change with the number of rows in at that moment: "busy at 0", "idle at 8".
class FakeBusyPointer : public shell::BusyPointer {
  public:
    explicit FakeBusyPointer(const FakeRowSink& rows) : rows_(rows) {}
    void setBusy(bool busy) override {
        changes << QStringLiteral("%1 at %2")
                       .arg(busy ? QStringLiteral("busy") : QStringLiteral("idle"))
                       .arg(rows_.rows.size());
    }
    QStringList changes;

  private:
    const FakeRowSink& rows_;
};

struct Adder {
    explicit Adder(QString appFolder = {}) : app(std::move(appFolder)) {}
    fakes::TestApp app;
    FakeRowSink sink;
    FakeBusyPointer busy{sink};
    sources::SourceAdder adder{app.context.platform, app.lifetime, app.context.appFolder, sink,
                               busy};

    // The rows with `prefix` taken off the front of each.
    QStringList relativeRows(const QString& prefix) const {
        return scantree::withoutPrefix(sink.rows, prefix);
    }

    // The folder button and a drop, each waiting until every row is in.
    void addFolderTree() {
        adder.addFolderTree();
        waitUntilAdded();
    }
    void addDropped(const QStringList& paths) {
        adder.addDropped(paths);
        waitUntilAdded();
    }
    void waitUntilAdded() {
        EXPECT_TRUE(
            testenv::waitUntil([this] { return !adder.adding(); }, std::chrono::minutes(2)));
    }
};

// Once the first row is in, replaces `folder` by a plain file, so that a scan which
// collected it before fails when it comes to list it.
inline std::function<void()> breakFolderAfterFirstRow(const QString& folder) {
    return [folder, replaced = false]() mutable {
        if (std::exchange(replaced, true))
            return;
        QDir(folder).removeRecursively();
        testenv::writeFile(folder, "not a folder");
    };
}

} // namespace sourceviews
