// The tree view: nodes with texts and pictures, expandable, editable in place. The nodes live
// in the tree's own items, the one place they are kept: the user opens, closes and renames
// them in place, and the getters read them there.
#pragma once

#include "control.h"

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class TImageList;
class TTreeView;
class TTreeNode;
class TreeViewWidget;

// The children of a node, or the top-level nodes of a tree, as read from a description.
class TTreeNodes : public TCollection {
public:
    using Item = TTreeNode;
    TTreeNodes(TTreeView &tree, TTreeNode *parent) : m_tree(tree), m_parent(parent) {}
    TPersistent &addItem() override;
    int count() const override;
    const TPersistent &item(int index) const override;

private:
    TTreeView &m_tree;
    TTreeNode *m_parent;
};

class TTreeNode : public TPersistent {
    LAYER_CLASS(TTreeNode, TPersistent)
public:
    TTreeNode(TTreeView &tree, QTreeWidgetItem *item) : m_item(item), m_children(tree, this) {}

    QString text() const;
    void setText(const QString &text);
    int imageIndex() const;
    void setImageIndex(int index);
    int selectedIndex() const;
    void setSelectedIndex(int index);
    // Always -1 (none): the tree draws neither; any other index is refused.
    int stateIndex() const { return -1; }
    void setStateIndex(int index);
    int overlayIndex() const { return -1; }
    void setOverlayIndex(int index);
    bool expanded() const;
    void setExpanded(bool expanded);
    QTreeWidgetItem *item() const { return m_item; }
    TTreeNodes &children() { return m_children; }
    const TTreeNodes &children() const { return m_children; }

private:
    QTreeWidgetItem *m_item;
    TTreeNodes m_children;
};

class TTreeView : public TWinControl {
    LAYER_CLASS(TTreeView, TWinControl)
public:
    explicit TTreeView(TComponent *owner);
    ~TTreeView() override;

    TTreeNodes &items() { return m_items; }
    const TTreeNodes &items() const { return m_items; }
    // Every node in depth-first order, parents before their children.
    std::vector<TTreeNode *> nodes() const;
    TTreeNode *selected() const;
    TTreeNode *nodeOf(const QTreeWidgetItem *item) const;

    TImageList *images() const { return m_stored.images; }
    void setImages(TImageList *images);
    // Between 0 and 0xffff.
    int indent() const { return m_stored.indent; }
    void setIndent(int indent);
    bool hideSelection() const { return m_stored.hideSelection; }
    void setHideSelection(bool hide);
    bool readOnly() const { return m_stored.readOnly; }
    void setReadOnly(bool readOnly);
    bool showRoot() const { return m_stored.showRoot; }
    void setShowRoot(bool v);
    void setRightClickSelect(bool v) { m_stored.rightClickSelect = v; }
    bool rightClickSelect() const { return m_stored.rightClickSelect; }

    // Expands every node that has children, with one layout of the rows for them all.
    void FullExpand();
    QTreeWidget *treeWidget() const;
    void loaded() override;

protected:
    void notification(TComponent *component, TOperation operation) override;
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }
    // The background and the selection's colours without the focus, in one palette.
    void applyColor() override;

private:
    friend class TTreeNodes;
    TTreeNode &addNode(TTreeNode *parent);
    TreeViewWidget *tree() const;

    // The nodes: their values live in the tree's items (the model of the tree's content).
    TTreeNodes m_items;
    std::vector<std::unique_ptr<TTreeNode>> m_nodes;
    struct Stored {
        TImageList *images = nullptr;
        int indent = 19;
        bool readOnly = false;
        bool showRoot = true;
        bool rightClickSelect = false;
        bool hideSelection = true;
    };
    Stored m_stored;
};
