// Removing rows from the source list: the Delete key, a double-click, "Clear List".
#include "shell/error_report.h"
#include "ui/main_window.h"

void MainWindow::sourceListKeyDown(int key) {
    if (key != Qt::Key_Delete)
        return;
    // With nothing selected there is nothing to remove, silently.
    sourceList->removeRow(sourceList->selectedRow());
}

void MainWindow::removeSelectedSource() {
    sourceList->removeRow(sourceList->selectedRow());
}

void MainWindow::clearList() {
    shell::Trap trap(context_.platform.messages, QStringLiteral("Form1.PushButton4_Click"));
    trap.at(100, [&] { sourceList->clearRows(); });
}
