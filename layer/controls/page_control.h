// The page control: a row of tabs over a stack of pages, one page shown at a time.
#pragma once

#include "control.h"

class QTabWidget;
class TTabSheet;

class TPageControl : public TWinControl {
    LAYER_CLASS(TPageControl, TWinControl)
public:
    explicit TPageControl(TComponent *owner);
    // Gives screen readers the interfaces of the page control's widgets and its pages'; once,
    // at the layer's set-up.
    static void registerAccessibility();

    int pageCount() const { return int(m_pages.size()); }
    TTabSheet *page(int index) const { return m_pages[std::size_t(index)]; }
    // The page shown: from the description, then as the user or the program switches. A page
    // whose Visible is false is refused (Exception): it has no tab.
    TTabSheet *activePage() const { return m_stored.activePage; }
    void setActivePage(TTabSheet *page);
    bool acceptsControl(const TControl &child) const override;
    QTabWidget *tabWidget() const;
    void loaded() override;
    void updateTab(TTabSheet *page);
    // Makes the widgets that the pages still hold back (after the window's first drawing).
    void releasePages();

protected:
    QWidget *focusWidget() const override;
    void insertControl(TControl *child) override;
    void removeControl(TControl *child) override;

private:
    friend class PageTabWidget;
    void addTab(TTabSheet *page);
    void pageChanged(int index);
    // The page at an index of the tab widget's, or null.
    TTabSheet *pageAt(int index) const;
    // Every page's bounds are the page area's, which the tab widget gives them.
    void placePages();

    // The pages in stored order: the children that are pages, not a value of their own.
    std::vector<TTabSheet *> m_pages;
    struct Stored {
        TTabSheet *activePage = nullptr;
    };
    Stored m_stored;
};

// A page. One that is not shown once loaded holds back the widgets of the controls on it
// until it is first shown, one of them is asked for, or a moment after its page control has
// first been drawn; then it makes them all, in stored order.
class TTabSheet : public TWinControl {
    LAYER_CLASS(TTabSheet, TWinControl)
public:
    explicit TTabSheet(TComponent *owner);
    QString caption() const { return m_stored.caption; }
    void setCaption(const QString &caption);
    TPageControl *pageControl() const;
    bool canBeChildOf(const TWinControl &parent) const override;
    bool acceptsControl(const TControl &) const override { return true; }
    void loaded() override;
    // The page control places its pages: a page's bounds are those it is given.
    void setBounds(const QRect &) override {}

protected:
    Qt::FocusPolicy naturalFocusPolicy() const override { return Qt::NoFocus; }
    QString alignRefusal() const override;
    void applyBounds() override {}
    void applyVisible() override;
    bool holdsChildWidgets() const override { return m_holding || TWinControl::holdsChildWidgets(); }
    void releaseChildWidgets() override;

private:
    friend class TPageControl;
    friend class PageWidget;
    struct Stored {
        QString caption;
    };
    Stored m_stored;
    // Whether the page still holds its controls' widgets back: not a value, a state of the
    // widgets' making.
    bool m_holding = false;
};
