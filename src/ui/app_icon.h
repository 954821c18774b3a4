#pragma once
#include <QIcon>
#include <QImage>

namespace ui {
// The program's icon, drawn in code so that it never goes missing.
QImage drawApplicationIcon(int size);
QIcon applicationIcon();
} // namespace ui
