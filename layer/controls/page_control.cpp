#include "page_control.h"

#include "../form.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

const PropertyTable &TPageControl::classProperties()
{
    static const PropertyTable table = Properties<TPageControl>(TWinControl::classProperties())
        .reference("ActivePage", &TPageControl::setActivePage)
        .table();
    return table;
}

TPageControl::TPageControl(TComponent *owner) : TWinControl(owner), m_tabs(new QTabWidget)
{
    setWidget(m_tabs);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDocumentMode(false);
    m_tabs->tabBar()->setDrawBase(true);
    m_tabs->tabBar()->setExpanding(false);
    setTabStop(true);
    QObject::connect(m_tabs, &QTabWidget::currentChanged, m_tabs, [this](int index) { pageChanged(index); });
}

QWidget *TPageControl::focusWidget() const { return m_tabs->tabBar(); }

bool TPageControl::acceptsControl(const TControl &child) const { return dynamic_cast<const TTabSheet *>(&child); }

void TPageControl::insertControl(TControl *child)
{
    // Children go through the tab widget, which owns none of them (see TControl).
    TWinControl::insertControl(child);
    auto *page = static_cast<TTabSheet *>(child);
    m_pages.push_back(page);
    m_tabs->addTab(page->widget(), page->caption());
}

void TPageControl::removeControl(TControl *child)
{
    // A page that is being destroyed calls this from its base's destructor, where it is no
    // longer a TTabSheet: it is known by address only.
    if (const int i = m_tabs->indexOf(child->widget()); i >= 0)
        m_tabs->removeTab(i);
    std::erase_if(m_pages, [child](TTabSheet *page) { return static_cast<TControl *>(page) == child; });
    if (static_cast<TControl *>(m_activePage) == child)
        m_activePage = nullptr;
    if (static_cast<TControl *>(m_shownPage) == child)
        m_shownPage = nullptr;
    TWinControl::removeControl(child);
}

void TPageControl::updateTab(TTabSheet *page)
{
    if (const int i = m_tabs->indexOf(page->widget()); i >= 0)
        m_tabs->setTabText(i, page->caption());
}

TTabSheet *TPageControl::activePage() const
{
    const int i = m_tabs->currentIndex();
    return i >= 0 && i < pageCount() ? m_pages[std::size_t(i)] : nullptr;
}

void TPageControl::setActivePage(TTabSheet *page)
{
    m_activePage = page;
    if (!isLoading() && page)
        m_tabs->setCurrentWidget(page->widget());
}

void TPageControl::SelectNextPage(bool forward)
{
    const int n = pageCount();
    if (n == 0)
        return;
    m_tabs->setCurrentIndex((m_tabs->currentIndex() + (forward ? 1 : n - 1)) % n);
}

void TPageControl::pageChanged(int index)
{
    TTabSheet *previous = m_shownPage;
    m_shownPage = index >= 0 && index < pageCount() ? m_pages[std::size_t(index)] : nullptr;
    if (!m_shownPage)
        return;
    // When the focus was on the old page, Qt has moved it into the new one, to the control
    // that last had it there (or left it behind on the hidden page); the new page starts at
    // its first tab stop instead, or, having none, at the tab row.
    QWidget *focus = QApplication::focusWidget();
    const bool onPages = focus && (m_shownPage->widget()->isAncestorOf(focus) ||
                                   (previous && previous->widget()->isAncestorOf(focus)));
    if (!onPages)
        return;
    if (TWinControl *first = TForm::firstTabStop(*m_shownPage))
        first->setFocus();
    else
        m_tabs->tabBar()->setFocus(Qt::TabFocusReason);
}

void TPageControl::Loaded()
{
    TWinControl::Loaded();
    m_tabs->tabBar()->setFocusPolicy(tabStop() ? Qt::StrongFocus : Qt::ClickFocus);
    if (m_activePage)
        m_tabs->setCurrentWidget(m_activePage->widget());
    m_shownPage = activePage();
}

const PropertyTable &TTabSheet::classProperties()
{
    static const PropertyTable table = Properties<TTabSheet>(TWinControl::classProperties())
        .string("Caption", &TTabSheet::setCaption)
        .table();
    return table;
}

TTabSheet::TTabSheet(TComponent *owner) : TWinControl(owner)
{
    auto *w = new QWidget;
    setWidget(w);
    w->setAutoFillBackground(true);
    applyFocusPolicy();
}

void TTabSheet::setCaption(const QString &caption)
{
    m_caption = caption;
    if (TPageControl *pc = pageControl())
        pc->updateTab(this);
}

void TTabSheet::applyVisible()
{
    // The page control shows the current page; Visible decides whether the tab is there.
    if (TPageControl *pc = pageControl())
        if (const int i = pc->tabWidget()->indexOf(widget()); i >= 0)
            pc->tabWidget()->setTabVisible(i, visible());
}

TPageControl *TTabSheet::pageControl() const { return dynamic_cast<TPageControl *>(parent()); }

bool TTabSheet::canBeChildOf(const TWinControl &parent) const { return dynamic_cast<const TPageControl *>(&parent); }
