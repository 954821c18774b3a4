// Placeholder conversion run until it is built out.
#include "ui/form1.h"

void Form1::PushButton2_Click() {}
