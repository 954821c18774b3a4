#include "ui/report_list.h"
#include "shell/named_paths.h"
#include "ui/readable_colours.h"

#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QUrl>

namespace ui {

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

void useReportLook(QTreeView& view) {
    auto* ownHeader = new ListHeader(&view);
    view.setHeader(ownHeader);
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view.header()->setStretchLastSection(false);
    view.setFont(windowFont());
    ownHeader->keepCaptionsReadable();
    // Rows keep their full text colour while another control has the focus (some styles
    // dim an unfocused list's rows to the inactive colours), and a selected row reads on
    // the theme's selection colour.
    QPalette colours = view.palette();
    colours.setColor(QPalette::Inactive, QPalette::Text,
                     colours.color(QPalette::Active, QPalette::Text));
    view.setPalette(colours);
    keepTextReadableOn(view, QPalette::Highlight, QPalette::HighlightedText);
}

bool acceptDropAsCopy(QDropEvent* event) {
    if (!(event->possibleActions() & Qt::CopyAction) ||
        droppedFilePaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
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
