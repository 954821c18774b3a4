/*
 * Builds and reads Qt tab chains for the designed windows. setTabOrder links the given widgets
 * pairwise in list order, keepOutOfFocus then takes the focus from frames and displays without
 * unlinking them, and focusableChildren walks a container's focus chain to collect what Tab
 * reaches inside it.
 */
#include "ui/focus_order.h"

#include <QWidget>
#include <vector>

namespace ui {

void setTabOrder(const QList<QWidget*>& order) {
    // Qt links only widgets that take the focus: lend the others tab focus meanwhile.
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> lent;
    for (QWidget* widget : order) {
        if (widget->focusPolicy() == Qt::NoFocus) {
            lent.emplace_back(widget, Qt::NoFocus);
            widget->setFocusPolicy(Qt::TabFocus);
        }
    }
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Each lent widget goes back to NoFocus only after every link is made, so it keeps its place
    // in the chain.
    for (const auto& [widget, policy] : lent)
        widget->setFocusPolicy(policy);
}

void keepOutOfFocus(const QList<QWidget*>& widgets) {
    for (QWidget* widget : widgets)
        widget->setFocusPolicy(Qt::NoFocus);
}

QList<QWidget*> focusableChildren(const QWidget& container) {
    QList<QWidget*> found;
    for (QWidget* next = container.nextInFocusChain(); next != &container;
         next = next->nextInFocusChain()) {
        if (next->isWindow())
            break;
        if (container.isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) &&
            next->isVisibleTo(&container))
            found << next;
    }
    return found;
}

} // namespace ui
