// Placeholder behaviour of the results window until it is built out.
#include "ui/form2.h"
#include "results/media_player.h"

#include <QCloseEvent>

void Form2::Form_Load() {}
void Form2::ListView1_ItemClick(int) {}
void Form2::PushButton6_Click() {}
void Form2::PushButton7_Click() {}
void Form2::PushButton8_Click() {}
void Form2::Text1_Change() {}
void Form2::discardConvertedFiles() {}
void Form2::closeEvent(QCloseEvent* event) {
    event->accept();
    context_.lifetime.endProgram();
}
