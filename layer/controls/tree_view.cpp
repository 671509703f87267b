#include "tree_view.h"

#include "colors.h"
#include "exceptions.h"
#include "field_look.h"
#include "guard.h"
#include "image_list.h"
#include "picture_halo.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidget>

namespace {

constexpr int ImageIndexRole = Qt::UserRole + 1;
constexpr int SelectedIndexRole = Qt::UserRole + 2;
constexpr int TextGap = 2;
constexpr int MaxPicture = 0xffff;

// Draws a node as the classic tree does: its picture (the selected one when the node is
// selected) on the tree's background, and only the text highlighted.
class NodeDelegate : public QStyledItemDelegate {
public:
    // The view does not own its delegate: the delegate lives as a child of the view.
    NodeDelegate(TTreeView &tree, QObject *parent) : QStyledItemDelegate(parent), m_tree(tree) {}

    QPixmap pictureFor(const QModelIndex &index, bool selected) const
    {
        TImageList *images = m_tree.images();
        if (!images)
            return {};
        return images->picture(index.data(selected ? SelectedIndexRole : ImageIndexRole).toInt());
    }
    // The picture list's size, whatever it is, drawn at most as large as a font is (0xffff
    // pixels): the rows that Qt's tree adds up stay within int.
    int pictureWidth() const { return m_tree.images() ? std::clamp(m_tree.images()->width(), 0, MaxPicture) + TextGap : 0; }
    int pictureHeight() const { return m_tree.images() ? std::clamp(m_tree.images()->height(), 0, MaxPicture) : 0; }

    // Where the text of a node is drawn within its item rectangle.
    QRect textRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        const qint64 w = qint64(option.fontMetrics.horizontalAdvance(text)) + 4;
        return TControl::boundsOf(qint64(option.rect.left()) + pictureWidth(), option.rect.top(), w, option.rect.height());
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        guarded([&] { paintNode(p, option, index); });
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return guarded(QSize(), [&] {
            const qint64 h = std::max(pictureHeight(), option.fontMetrics.height()) + qint64(1);
            const qint64 w = qint64(pictureWidth()) + option.fontMetrics.horizontalAdvance(index.data().toString()) + 4;
            return QSize(TControl::saturated(w), TControl::saturated(h));
        });
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        guarded([&] {
            QRect r = textRect(option, index);
            r.setWidth(TControl::saturated(std::max(qint64(r.width()) + 16, qint64(40))));
            editor->setGeometry(r);
        });
    }

private:
    void paintNode(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPixmap pic = pictureFor(index, selected);
        if (!pic.isNull()) {
            const int y = option.rect.top() + (option.rect.height() - qRound(pic.deviceIndependentSize().height())) / 2;
            if (PictureHalo::wanted(option.palette.color(QPalette::Base)))
                p->drawPixmap(option.rect.left() - PictureHalo::Width, y - PictureHalo::Width, PictureHalo::withHalo(pic));
            else
                p->drawPixmap(option.rect.left(), y, pic);
        }
        const QRect tr = textRect(option, index);
        const bool active = option.state & QStyle::State_Active && option.state & QStyle::State_HasFocus;
        const QPalette &pal = option.palette;
        QColor text = pal.color(QPalette::Text);
        if (selected) {
            const QColor fill = active ? pal.color(QPalette::Active, QPalette::Highlight) : pal.color(QPalette::Inactive, QPalette::Highlight);
            if (fill.alpha() > 0) {
                p->fillRect(tr, fill);
                text = active ? pal.color(QPalette::Active, QPalette::HighlightedText) : pal.color(QPalette::Inactive, QPalette::HighlightedText);
            }
        }
        p->setPen(text);
        p->setFont(option.font);
        p->drawText(tr.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_HasFocus && selected) {
            QStyleOptionFocusRect focus;
            focus.rect = tr;
            focus.state = QStyle::State_None;
            focus.backgroundColor = pal.color(QPalette::Highlight);
            QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p);
        }
    }

    TTreeView &m_tree;
};

} // namespace

class TreeViewWidget : public QTreeWidget {
public:
    explicit TreeViewWidget(TTreeView &owner) : m_owner(owner) {}

    bool ignoredClick(const QMouseEvent &e) const { return e.button() == Qt::RightButton && !m_owner.rightClickSelect(); }

    // Opens the nodes with one layout of the rows for them all: while a layout is pending,
    // Qt's tree only notes each node as open (and says so) instead of laying out the rows
    // below it again.
    template <class F>
    void expandInOneLayout(F &&expand)
    {
        scheduleDelayedItemsLayout();
        expand();
        executeDelayedItemsLayout();
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // A right click selects nothing unless the tree is told to.
        if (guarded(true, [&] { return ignoredClick(*e); })) {
            e->accept();
            return;
        }
        QTreeWidget::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (guarded(true, [&] { return ignoredClick(*e); })) {
            e->accept();
            return;
        }
        QTreeWidget::mouseReleaseEvent(e);
    }
    // Qt hands the second press of a double click over as a double click, which its tree
    // ignores on an expand button: there it is a press like any other and opens or closes
    // the node again. So is a press of another button, which Qt's tree would take as a
    // double click on the node. Elsewhere on a node the double click keeps Qt's meaning.
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton || guarded(false, [&] { return onExpandButton(e->position().toPoint()); }))
            mousePressEvent(e);
        else
            QTreeWidget::mouseDoubleClickEvent(e);
    }

    void focusInEvent(QFocusEvent *e) override
    {
        QTreeWidget::focusInEvent(e);
        // Qt tells screen readers of the node that has the focus when it changes, but of the
        // tree alone when the tree takes the focus, and that only after this: the node is
        // told of next, so that the reader names the tree and then the node, as it is seen.
        if (QAccessible::isActive())
            QMetaObject::invokeMethod(this, [this] { guarded([this] { announceCurrentNode(); }); }, Qt::QueuedConnection);
    }

    bool viewportEvent(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip) {
            guarded([&] { showToolTip(static_cast<QHelpEvent *>(e)); });
            return true;
        }
        return QTreeWidget::viewportEvent(e);
    }

private:
    // A node's full text, when the tree cuts it off.
    void showToolTip(QHelpEvent *help)
    {
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = visualRect(index);
            auto *d = static_cast<NodeDelegate *>(itemDelegate());
            if (d->textRect(option, index).right() > viewport()->width()) {
                QToolTip::showText(help->globalPos(), index.data().toString(), viewport(), visualRect(index));
                return;
            }
        }
        QToolTip::hideText();
        help->ignore();
    }

    // Whether the point of the viewport is on a node's expand button: the slot one indent
    // wide just left of the node, where Qt draws the button of a node with children.
    bool onExpandButton(const QPoint &p) const
    {
        const QModelIndex index = indexAt(p);
        if (!index.isValid() || !model()->hasChildren(index) || (!rootIsDecorated() && !index.parent().isValid()))
            return false;
        const QRect node = visualRect(index);
        return p.x() < node.left() && p.x() >= qint64(node.left()) - indentation();
    }

    void announceCurrentNode()
    {
        QTreeWidgetItem *current = currentItem();
        if (!hasFocus() || !current)
            return;
        // A node's cell is found by its row among the rows shown.
        int row = 0;
        for (QTreeWidgetItem *it = topLevelItem(0); it && it != current; it = itemBelow(it))
            ++row;
        QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(this);
        QAccessibleTableInterface *table = tree ? tree->tableInterface() : nullptr;
        if (QAccessibleInterface *cell = table ? table->cellAt(row, 0) : nullptr) {
            QAccessibleEvent focus(cell, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }

    TTreeView &m_owner;
};

// ---------------------------------------------------------------------------------------

TPersistent &TTreeNodes::addItem() { return m_tree.addNode(m_parent); }

int TTreeNodes::count() const { return m_parent ? m_parent->item()->childCount() : m_tree.tree()->topLevelItemCount(); }

const TPersistent &TTreeNodes::item(int index) const
{
    QTreeWidgetItem *it = m_parent ? m_parent->item()->child(index) : m_tree.tree()->topLevelItem(index);
    return *m_tree.nodeOf(it);
}

const PropertyTable &TTreeNode::classProperties()
{
    static const PropertyTable table = Properties<TTreeNode>()
        .string("Text", &TTreeNode::text, &TTreeNode::setText)
        .integer("ImageIndex", &TTreeNode::imageIndex, &TTreeNode::setImageIndex)
        .integer("SelectedIndex", &TTreeNode::selectedIndex, &TTreeNode::setSelectedIndex)
        .integer("StateIndex", &TTreeNode::stateIndex, &TTreeNode::setStateIndex)
        .integer("OverlayIndex", &TTreeNode::overlayIndex, &TTreeNode::setOverlayIndex)
        .boolean("Expanded", &TTreeNode::expanded, &TTreeNode::setExpanded)
        .collection("Items", &TTreeNode::children, &TTreeNode::children)
        .table();
    return table;
}

QString TTreeNode::text() const { return m_item->text(0); }
void TTreeNode::setText(const QString &text) { m_item->setText(0, text); }
int TTreeNode::imageIndex() const { return m_item->data(0, ImageIndexRole).toInt(); }
void TTreeNode::setImageIndex(int index) { m_item->setData(0, ImageIndexRole, index); }
int TTreeNode::selectedIndex() const { return m_item->data(0, SelectedIndexRole).toInt(); }
void TTreeNode::setSelectedIndex(int index) { m_item->setData(0, SelectedIndexRole, index); }
// The tree draws no state pictures and no overlays: a node has none, and says so when a
// description gives it one.
static void refusePicture(int index)
{
    if (index != -1)
        throw Exception(QStringLiteral("%1 is not supported: the tree draws no state or overlay pictures, only -1 (none)").arg(index));
}
void TTreeNode::setStateIndex(int index) { refusePicture(index); }
void TTreeNode::setOverlayIndex(int index) { refusePicture(index); }
bool TTreeNode::expanded() const { return m_item->isExpanded(); }
void TTreeNode::setExpanded(bool expanded) { m_item->setExpanded(expanded); }

const PropertyTable &TTreeView::classProperties()
{
    static const PropertyTable table = Properties<TTreeView>()
        .collection("Items", &TTreeView::items, &TTreeView::items)
        .reference("Images", &TTreeView::images, &TTreeView::setImages)
        .integer("Indent", &TTreeView::indent, &TTreeView::setIndent)
        .boolean("HideSelection", &TTreeView::hideSelection, &TTreeView::setHideSelection)
        .boolean("ReadOnly", &TTreeView::readOnly, &TTreeView::setReadOnly)
        .boolean("ShowRoot", &TTreeView::showRoot, &TTreeView::setShowRoot)
        .boolean("RightClickSelect", &TTreeView::rightClickSelect, &TTreeView::setRightClickSelect)
        .table();
    return table;
}

TTreeView::TTreeView(TComponent *owner) : TWinControl(owner), m_items(*this, nullptr)
{
    auto *tree = new TreeViewWidget(*this);
    // The colour is stored before the widget is taken, so that the palette is written once,
    // with the selection's colours, when the tree is settled.
    setColor(TColor::clWindow);
    setWidget(tree);
    setTabStop(true);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    // The header is never shown, yet Qt measures its caption in bold each time it sizes the
    // column to the nodes, which loads a font for nothing; a size of its own, none, spares
    // that, with Qt's own header.
    tree->headerItem()->setSizeHint(0, QSize(0, 0));
    tree->setItemDelegate(new NodeDelegate(*this, tree));
    redrawOnActivationOnlyWhenSeen(tree);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectItems);
    tree->setDragEnabled(false);
    tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    tree->setContextMenuPolicy(Qt::NoContextMenu);
    tree->setExpandsOnDoubleClick(true);
    tree->setAnimated(false);
    tree->setAllColumnsShowFocus(false);
    tree->setUniformRowHeights(true);
    tree->setMouseTracking(false);
    tree->setAttribute(Qt::WA_Hover, false);
    tree->viewport()->setAttribute(Qt::WA_Hover, false);
    tree->setSortingEnabled(false);
    tree->header()->setStretchLastSection(false);
    // Sized to the nodes from loaded() on: Qt sizes the column again after every change of
    // a node, and loading changes every node.
    tree->header()->setSectionResizeMode(QHeaderView::Fixed);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setIndent(m_stored.indent);
    setReadOnly(m_stored.readOnly);
    setShowRoot(m_stored.showRoot);
}

TTreeView::~TTreeView() = default;

QTreeWidget *TTreeView::treeWidget() const { return tree(); }
TreeViewWidget *TTreeView::tree() const { return typedWidget<TreeViewWidget>(); }

namespace {
// A node's item knows its node, so that the node of an item is found at once.
class NodeItem : public QTreeWidgetItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1;
    explicit NodeItem(QTreeWidgetItem *parent) : QTreeWidgetItem(parent, Type) {}
    explicit NodeItem(QTreeWidget *tree) : QTreeWidgetItem(tree, Type) {}
    TTreeNode *node = nullptr;
};
} // namespace

TTreeNode &TTreeView::addNode(TTreeNode *parent)
{
    auto *item = parent ? new NodeItem(parent->item()) : new NodeItem(tree());
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(0, ImageIndexRole, -1);
    item->setData(0, SelectedIndexRole, -1);
    m_nodes.push_back(std::make_unique<TTreeNode>(*this, item));
    item->node = m_nodes.back().get();
    return *m_nodes.back();
}

static void collect(const QTreeWidgetItem *item, const TTreeView &tree, std::vector<TTreeNode *> &out)
{
    out.push_back(tree.nodeOf(item));
    for (int i = 0; i < item->childCount(); ++i)
        collect(item->child(i), tree, out);
}

std::vector<TTreeNode *> TTreeView::nodes() const
{
    std::vector<TTreeNode *> out;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        collect(tree()->topLevelItem(i), *this, out);
    return out;
}

TTreeNode *TTreeView::nodeOf(const QTreeWidgetItem *item) const
{
    // Every item of the tree is a node's: the tree makes them in addNode() only.
    if (!item || item->type() != NodeItem::Type || item->treeWidget() != tree())
        return nullptr;
    return static_cast<const NodeItem *>(item)->node;
}

TTreeNode *TTreeView::selected() const
{
    const QList<QTreeWidgetItem *> items = tree()->selectedItems();
    return items.isEmpty() ? nullptr : nodeOf(items.first());
}

void TTreeView::setImages(TImageList *images)
{
    // The picture list is destroyed before the tree (it comes later in the description).
    removeFreeNotification(m_stored.images);
    m_stored.images = images;
    if (m_stored.images)
        freeNotification(m_stored.images);
    tree()->setIconSize(images ? QSize(images->width(), images->height()) : QSize());
    tree()->viewport()->update();
}

void TTreeView::notification(TComponent *component, TOperation operation)
{
    TWinControl::notification(component, operation);
    if (component != m_stored.images)
        return;
    if (operation == TOperation::opRemove) {
        m_stored.images = nullptr;
    } else if (operation == TOperation::opChange) {
        tree()->setIconSize(QSize(m_stored.images->width(), m_stored.images->height()));
        tree()->viewport()->update();
    }
}

// Qt's tree multiplies the indent by a node's depth in int: at most 0xffff, as a font's size, it
// stays within int at any depth that a description can nest (Qt's JSON parser stops at 1024).
void TTreeView::setIndent(int indent)
{
    m_stored.indent = std::clamp(indent, 0, 0xffff);
    tree()->setIndentation(m_stored.indent);
}

void TTreeView::setHideSelection(bool hide)
{
    m_stored.hideSelection = hide;
    applyColor();
}

void TTreeView::applyColor()
{
    if (!hasWidget() || isLoading())
        return; // written once, when the tree is settled
    QPalette p = tree()->palette();
    p.setColor(colorRole(), toQColor(color()));
    setInactiveSelection(p, m_stored.hideSelection ? InactiveSelection::Hidden : InactiveSelection::FaceColour);
    tree()->setPalette(p);
}

void TTreeView::setReadOnly(bool readOnly)
{
    m_stored.readOnly = readOnly;
    tree()->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
}

void TTreeView::setShowRoot(bool v)
{
    m_stored.showRoot = v;
    tree()->setRootIsDecorated(v);
}

void TTreeView::FullExpand()
{
    // The column is sized once, to the nodes as they stand at the end.
    QHeaderView *header = tree()->header();
    const QHeaderView::ResizeMode mode = header->sectionResizeMode(0);
    header->setSectionResizeMode(QHeaderView::Fixed);
    tree()->expandInOneLayout([this] {
        for (TTreeNode *node : nodes())
            if (node->item()->childCount() > 0)
                node->setExpanded(true);
    });
    header->setSectionResizeMode(mode);
}

void TTreeView::loaded()
{
    TWinControl::loaded();
    tree()->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The first node is selected from the start.
    if (tree()->topLevelItemCount() > 0 && !tree()->currentItem()) {
        tree()->setCurrentItem(tree()->topLevelItem(0));
    }
}
