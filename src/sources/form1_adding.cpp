// Placeholder handlers for adding files until they are built out.
#include "ui/form1.h"

void Form1::PushButton1_Click() {}
void Form1::PushButton3_Click() {}
void Form1::PushButton5_Click() {}
void Form1::ListView1_OLEDragDrop(const QStringList&) {}
