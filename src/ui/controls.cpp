#include "ui/controls.h"
#include "ui/design.h"
#include "ui/readable_colours.h"

#include <QStylePainter>

namespace ui {

PushButton::PushButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setFont(buttonFont());
    paintDarkOnWhiteWhereShown(*this, QPalette::Button, QPalette::ButtonText);
    setAutoDefault(false);
}

// Enter and Return press a focused button as Space does: once per key press, not again
// while the key repeats.
void PushButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat())
        click();
}

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    // The caption over the filled part is drawn in the highlighted-text colour.
    keepTextReadableOn(*this, QPalette::Highlight, QPalette::HighlightedText);
    drawsOwnCaption_ = !showsCaptionReadably(*this, palette());
    setCaption(QStringLiteral("Progress Bar"));
}

// The style draws the bar and makes room for the caption; the caption goes there at full
// strength, in the text colour of the window's ground it lies on.
void ProgressBar::paintEvent(QPaintEvent* event) {
    if (!drawsOwnCaption_) {
        QProgressBar::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const QRect label = style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, this);
    // The style keeps its room for the caption but draws it unseen.
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::HighlightedText})
        option.palette.setColor(role, Qt::transparent);
    painter.drawControl(QStyle::CE_ProgressBar, option);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(label, Qt::AlignCenter, text());
}

void ProgressBar::setCaption(const QString& caption) {
    caption_ = caption;
    QString format = caption;
    format.replace(QLatin1Char('%'), QLatin1String("%%"));
    // Not the description: the count changes ten times a second; the run tells a screen
    // reader of each file instead.
    setFormat(format);
}

ListView::ListView(QWidget* parent) : ReportList(parent) {
    setColumnCount(0);
}

void ListView::addColumn(const QString& caption) {
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, caption);
}

void ListView::addRow(const QString& text) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    const OwnSelection own(*this);
    addTopLevelItem(item);
    followAddedRows();
}

void ListView::appendRows(const QStringList& texts) {
    if (texts.isEmpty())
        return;
    QList<QTreeWidgetItem*> items;
    items.reserve(texts.size());
    // The rows made one after another lie side by side in memory, which keeps each later
    // layout of the whole list quick; their texts come after.
    for (qsizetype i = 0; i < texts.size(); ++i)
        items.push_back(new QTreeWidgetItem);
    for (qsizetype i = 0; i < texts.size(); ++i)
        items[i]->setText(0, texts[i]);
    const OwnSelection own(*this);
    // One change for all: the view lays its rows out once, not once for each, and at
    // once, within the adding's time rather than in the event loop's next pass.
    addTopLevelItems(items);
    executeDelayedItemsLayout();
    followAddedRows();
}

QString ListView::rowText(int position) const {
    const QTreeWidgetItem* item = topLevelItem(position - 1);
    return item ? item->text(0) : QString();
}

bool ListView::removeRow(int position) {
    if (position < 1 || position > rowCount())
        return false;
    const OwnSelection own(*this);
    delete takeTopLevelItem(position - 1);
    return true;
}

void ListView::clearRows() {
    const OwnSelection own(*this);
    clear();
}

} // namespace ui
