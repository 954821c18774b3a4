#pragma once
// Tab order helpers for the designed windows: frames and displays hold a place in the
// order without ever taking the focus.

#include <QList>

class QWidget;

namespace ui {

// Chains the widgets in this order, those that take no focus included, so each keeps
// its designed place between its neighbours.
void setTabOrder(const QList<QWidget*>& order);

// The widget keeps its place in the order but never takes the focus.
void keepOutOfFocus(const QList<QWidget*>& widgets);

// The children of `container` that Tab can reach, in the container's own order.
QList<QWidget*> focusableChildren(const QWidget& container);

} // namespace ui
