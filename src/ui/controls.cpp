#include "ui/controls.h"
#include "shell/named_paths.h"
#include "ui/design.h"
#include "ui/readable_colours.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QUrl>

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

namespace {

// A list header that draws its captions itself where the style fades them below readable,
// in the theme's text colour for the face the style paints.
class ListHeader : public QHeaderView {
  public:
    // As a tree view's own header starts.
    explicit ListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setSectionsMovable(true);
        setStretchLastSection(true);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Where the caption does not read in the window's colours, the style paints a face of
    // its own, not the window's white: the theme's colours for that face are taken, and
    // where the style fades even those, the header draws its captions itself.
    void keepCaptionsReadable() {
        if (showsCaptionReadably(*this, palette()))
            return;
        useThemeColours(*this, {QPalette::Window, QPalette::WindowText});
        drawsOwnCaptions_ = !showsCaptionReadably(*this, palette());
    }

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!drawsOwnCaptions_) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        QStyleOptionHeader option;
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = rect;
        const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
        const QString caption =
            option.fontMetrics.elidedText(option.text, textElideMode(), label.width());
        option.text.clear();
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
        painter->save();
        painter->setPen(palette().color(QPalette::WindowText));
        painter->drawText(label, int(option.textAlignment), caption);
        painter->restore();
    }

  private:
    bool drawsOwnCaptions_ = false;
};

} // namespace

ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
    auto* ownHeader = new ListHeader(this);
    setHeader(ownHeader);
    setColumnCount(0);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    setFont(windowFont());
    ownHeader->keepCaptionsReadable();
    // Rows keep their full text colour while another control has the focus (some styles
    // dim an unfocused list's rows to the inactive colours), and a selected row reads on
    // the theme's selection colour.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Text,
                     colours.color(QPalette::Active, QPalette::Text));
    setPalette(colours);
    keepTextReadableOn(*this, QPalette::Highlight, QPalette::HighlightedText);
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
