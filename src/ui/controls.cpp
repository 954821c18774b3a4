#include "ui/controls.h"
#include "shell/named_paths.h"
#include "ui/design.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

namespace ui {

void paintDarkOnWhite(QWidget& widget, QPalette::ColorRole ground, QPalette::ColorRole text) {
    QPalette colours = widget.palette();
    colours.setColor(ground, Qt::white);
    colours.setColor(text, Qt::black);
    widget.setPalette(colours);
}

PushButton::PushButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setFont(buttonFont());
    paintDarkOnWhite(*this, QPalette::Button, QPalette::ButtonText);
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
    paintDarkOnWhite(*this, QPalette::Base, QPalette::Text);
    setCaption(QStringLiteral("Progress Bar"));
}

void ProgressBar::setCaption(const QString& caption) {
    caption_ = caption;
    QString format = caption;
    format.replace(QLatin1Char('%'), QLatin1String("%%"));
    // Not the description: the count changes ten times a second; the run tells a screen
    // reader of each file instead.
    setFormat(format);
}

ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(0);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    setFont(windowFont());
    // A row chosen from outside the list's own input (a screen reader selecting it) is
    // chosen as a click would choose it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                if (ownSelection_ > 0 || selected.isEmpty())
                    return;
                emit itemClicked(selected.indexes().first().row() + 1);
            });
    addedRowTimer_.setSingleShot(true);
    connect(&addedRowTimer_, &QTimer::timeout, this, [this] {
        if (QTreeWidgetItem* last = topLevelItem(topLevelItemCount() - 1))
            scrollToItem(last);
    });
}

void ListView::setFollowsAddedRows(bool follows) {
    followsAddedRows_ = follows;
}

void ListView::addColumn(const QString& caption) {
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, caption);
}

void ListView::setColumnWidthTwips(int column, int widthTwips) {
    setColumnWidth(column, twips(widthTwips));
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

// Rows always go in at the end. Many added at once scroll the list once, when the
// adding lets events through.
void ListView::followAddedRows() {
    if (followsAddedRows_ && !addedRowTimer_.isActive())
        addedRowTimer_.start(0);
}

int ListView::rowCount() const {
    return topLevelItemCount();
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

int ListView::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return 0;
    return indexOfTopLevelItem(selected.first()) + 1;
}

void ListView::selectRow(int position) {
    QTreeWidgetItem* item = topLevelItem(position - 1);
    const OwnSelection own(*this);
    if (item)
        setCurrentItem(item);
}

void ListView::setAcceptsFileDrops(bool accepts) {
    setAcceptDrops(accepts);
    viewport()->setAcceptDrops(accepts);
    setDragDropMode(accepts ? QAbstractItemView::DropOnly : QAbstractItemView::NoDragDrop);
}

void ListView::keyPressEvent(QKeyEvent* event) {
    emit keyDown(event->key());
    QTreeWidgetItem* before = currentItem();
    {
        const OwnSelection own(*this);
        QTreeWidget::keyPressEvent(event);
    }
    QTreeWidgetItem* after = currentItem();
    if (after && after != before)
        emit itemClicked(indexOfTopLevelItem(after) + 1);
}

void ListView::mousePressEvent(QMouseEvent* event) {
    {
        const OwnSelection own(*this);
        QTreeWidget::mousePressEvent(event);
    }
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (item && event->button() == Qt::LeftButton)
        emit itemClicked(indexOfTopLevelItem(item) + 1);
}

void ListView::mouseMoveEvent(QMouseEvent* event) {
    const OwnSelection own(*this);
    QTreeWidget::mouseMoveEvent(event);
}

void ListView::mouseReleaseEvent(QMouseEvent* event) {
    const OwnSelection own(*this);
    QTreeWidget::mouseReleaseEvent(event);
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
    {
        const OwnSelection own(*this);
        QTreeWidget::mouseDoubleClickEvent(event);
    }
    emit doubleClicked();
}

namespace {

// A drop only lists the paths, so it answers Copy whatever the drag source proposes: a
// source told "move" may delete its originals. A source that offers no copy is refused.
bool acceptAsCopy(QDropEvent* event) {
    if (!(event->possibleActions() & Qt::CopyAction) ||
        droppedFilePaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace

void ListView::dragEnterEvent(QDragEnterEvent* event) {
    acceptAsCopy(event);
}

void ListView::dragMoveEvent(QDragMoveEvent* event) {
    acceptAsCopy(event);
}

void ListView::dropEvent(QDropEvent* event) {
    if (acceptAsCopy(event))
        emit filesDropped(droppedFilePaths(event->mimeData()));
}

QStringList droppedFilePaths(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        // A name that is not UTF-8 comes marked; the list refuses it.
        const std::optional<QString> path = shell::localPathOf(url);
        if (!path)
            return {};
        paths << *path;
    }
    return paths;
}

} // namespace ui
