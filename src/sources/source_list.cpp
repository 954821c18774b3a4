// Removing rows from the source list: the Delete key, a double-click, "Clear List".
#include "shell/error_report.h"
#include "ui/form1.h"

void Form1::ListView1_KeyDown(int key) {
    if (key != Qt::Key_Delete)
        return;
    // With nothing selected there is nothing to remove, silently.
    ListView1->removeRow(ListView1->selectedRow());
}

void Form1::ListView1_DblClick() {
    ListView1->removeRow(ListView1->selectedRow());
}

void Form1::PushButton4_Click() {
    shell::Trap trap(context_.platform.messages, this, QStringLiteral("Form1.PushButton4_Click"));
    trap.at(100, [&] { ListView1->clearRows(); });
}
