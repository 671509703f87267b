#include "page_control.h"

#include "exceptions.h"

#include "accessibility.h"
#include "guard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

// The row of tabs, a class of its own so that screen readers get the interfaces below.
class PageTabBar : public QTabBar {
    Q_OBJECT
public:
    PageTabBar()
    {
        connect(this, &QTabBar::currentChanged, this, [this](int index) { guarded([&] { announce(index); }); });
    }

private:
    // The selected tab changed: its old and new tab change state, and with the focus on the
    // row the new one has it.
    void announce(int index)
    {
        if (!QAccessible::isActive())
            return;
        QAccessible::State selected;
        selected.selected = true;
        for (int i : {m_announced, index}) {
            if (i < 0 || i >= count())
                continue;
            QAccessibleStateChangeEvent change(this, selected);
            change.setChild(i);
            QAccessible::updateAccessibility(&change);
        }
        if (hasFocus() && index >= 0) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(index);
            QAccessible::updateAccessibility(&focus);
        }
        m_announced = index;
    }
    int m_announced = -1;
};

// The tab widget. A moment after it has first been drawn, once the window has settled (a
// window manager's frame, a second exposure), the pages make the widgets they still hold
// back, so that every page is complete for screen readers and quick to show, and the
// window's first frames wait for none of them. Where it puts its pages is their place.
class PageTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit PageTabWidget(TPageControl &owner) : m_owner(owner)
    {
        setTabBar(new PageTabBar);
        if (QStackedWidget *area = pageArea())
            area->installEventFilter(this);
    }
    // Where the pages are shown, all in the same place.
    QStackedWidget *pageArea() const { return findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == pageArea() && (e->type() == QEvent::Resize || e->type() == QEvent::Move))
            guarded([this] { m_owner.placePages(); });
        return QTabWidget::eventFilter(watched, e);
    }
    void paintEvent(QPaintEvent *e) override
    {
        QTabWidget::paintEvent(e);
        if (!m_drawn) {
            m_drawn = true;
            QTimer::singleShot(100, this, [this] { guarded([this] { m_owner.releasePages(); }); });
        }
    }

private:
    TPageControl &m_owner;
    bool m_drawn = false;
};

// A page's surface: shown for the first time, it makes the widgets its page holds back.
class PageWidget : public QWidget {
    Q_OBJECT
public:
    explicit PageWidget(TTabSheet &page) : m_page(page) {}

protected:
    void showEvent(QShowEvent *e) override
    {
        QWidget::showEvent(e);
        guarded([this] { m_page.releaseChildWidgets(); });
    }
    // Controls docked to the page's bottom follow its size.
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        guarded([this] { m_page.alignControls(); });
    }

private:
    TTabSheet &m_page;
};

namespace {

// One tab: a page tab named by its caption, selected when its page is shown; pressing it
// shows its page.
class PageTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PageTabAccessible(QTabBar *bar, int index) : m_bar(bar), m_index(index) {}

    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_bar->tabText(m_index);
        if (t == QAccessible::Description)
            return m_bar->tabToolTip(m_index);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_bar->tabRect(m_index);
        return QRect(m_bar->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool current = m_bar->currentIndex() == m_index;
        s.focusable = true;
        s.selectable = true;
        s.selected = current;
        s.focused = current && m_bar->hasFocus();
        s.disabled = !m_bar->isTabEnabled(m_index);
        s.invisible = !m_bar->isVisible() || !m_bar->isTabVisible(m_index);
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid())
            guarded([this] { m_bar->setCurrentIndex(m_index); });
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    int index() const { return m_index; }

private:
    QPointer<QTabBar> m_bar;
    int m_index;
};

// The tab row: a page tab list whose children are the tabs (not its scroll buttons).
class PageTabListAccessible : public QAccessibleWidget {
public:
    explicit PageTabListAccessible(QTabBar *bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~PageTabListAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= bar()->count())
            return nullptr;
        auto it = m_children.constFind(index);
        if (it == m_children.constEnd()) {
            auto *tab = new PageTabAccessible(bar(), index);
            it = m_children.insert(index, QAccessible::registerAccessibleInterface(tab));
        }
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (child && child->role() == QAccessible::PageTab && child->parent() == this)
            return static_cast<const PageTabAccessible *>(child)->index();
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const int i = bar()->tabAt(bar()->mapFromGlobal(QPoint(x, y)));
        return child(i);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return bar()->tabText(bar()->currentIndex());
        return QAccessibleWidget::text(t);
    }

private:
    QTabBar *bar() const { return static_cast<QTabBar *>(widget()); }
    mutable QHash<int, QAccessible::Id> m_children;
};

// The page control holds its pages' surfaces and the tab row, with no stack between them:
// the stack of pages is how the widget shows one page at a time, nothing a user sees, and a
// screen reader would name it ("layered pane") on the way into every page.
class PageControlAccessible : public QAccessibleWidget {
public:
    explicit PageControlAccessible(QTabWidget *tabs) : QAccessibleWidget(tabs) {}

    int childCount() const override { return tabs()->count() + 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index >= 0 && index < tabs()->count())
            return QAccessible::queryAccessibleInterface(tabs()->widget(index));
        return index == tabs()->count() ? QAccessible::queryAccessibleInterface(tabs()->tabBar()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object())
            return -1;
        if (child->object() == tabs()->tabBar())
            return tabs()->count();
        return tabs()->indexOf(qobject_cast<QWidget *>(child->object()));
    }
    // The shown page and the tab row, not a hidden page in the same place.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *c = child(i); c && !c->state().invisible && c->rect().contains(x, y))
                return c;
        return nullptr;
    }

private:
    QTabWidget *tabs() const { return static_cast<QTabWidget *>(widget()); }
};

// A page's surface, a child of its page control (see above).
class PageAccessible : public QAccessibleWidget {
public:
    explicit PageAccessible(QWidget *page) : QAccessibleWidget(page) {}

    QAccessibleInterface *parent() const override
    {
        for (QWidget *w = widget()->parentWidget(); w; w = w->parentWidget())
            if (auto *tabs = qobject_cast<PageTabWidget *>(w))
                return QAccessible::queryAccessibleInterface(tabs);
        return QAccessibleWidget::parent();
    }
};

} // namespace

const PropertyTable &TPageControl::classProperties()
{
    static const PropertyTable table = Properties<TPageControl>()
        .reference("ActivePage", &TPageControl::activePage, &TPageControl::setActivePage)
        .table();
    return table;
}

void TPageControl::registerAccessibility()
{
    Accessibility::add("PageTabBar", [](QObject *o) -> QAccessibleInterface * {
        return new PageTabListAccessible(static_cast<PageTabBar *>(o));
    });
    Accessibility::add("PageTabWidget", [](QObject *o) -> QAccessibleInterface * {
        return new PageControlAccessible(static_cast<PageTabWidget *>(o));
    });
    Accessibility::add("PageWidget", [](QObject *o) -> QAccessibleInterface * {
        return new PageAccessible(static_cast<PageWidget *>(o));
    });
}

TPageControl::TPageControl(TComponent *owner) : TWinControl(owner)
{
    auto *tabs = new PageTabWidget(*this);
    setWidget(tabs);
    tabs->setUsesScrollButtons(true);
    tabs->setDocumentMode(false);
    tabs->tabBar()->setDrawBase(true);
    tabs->tabBar()->setExpanding(false);
    setTabStop(true);
    // A tab clicked, Ctrl+Tab, a page shown by the program: the active page from then on.
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this](int index) { guarded([&] { pageChanged(index); }); });
}

QTabWidget *TPageControl::tabWidget() const { return typedWidget<PageTabWidget>(); }

QWidget *TPageControl::focusWidget() const { return tabWidget() ? tabWidget()->tabBar() : nullptr; }

bool TPageControl::acceptsControl(const TControl &child) const { return dynamic_cast<const TTabSheet *>(&child); }

void TPageControl::insertControl(TControl *child)
{
    // Children go through the tab widget, which owns none of them (see TControl).
    TWinControl::insertControl(child);
    auto *page = static_cast<TTabSheet *>(child);
    m_pages.push_back(page);
    // A tab measures its caption, the window's first use of a font; while the description
    // is read, the tabs wait for loaded(), so that building the controls overlaps the reading
    // of the system's font list.
    if (!isLoading())
        addTab(page);
}

void TPageControl::addTab(TTabSheet *page)
{
    QTabWidget *tabs = tabWidget();
    const int i = tabs->addTab(page->widget(), page->caption());
    tabs->setTabVisible(i, page->visible());
    placePages();
}

void TPageControl::removeControl(TControl *child)
{
    // A page that is being destroyed calls this from its base's destructor, where it is no
    // longer a TTabSheet: it is known by address only. It leaves the list first, so that
    // the switch to another page finds that page at the index the tab widget gives.
    std::erase_if(m_pages, [child](TTabSheet *page) { return static_cast<TControl *>(page) == child; });
    if (static_cast<TControl *>(m_stored.activePage) == child)
        m_stored.activePage = nullptr;
    if (QTabWidget *tabs = tabWidget())
        if (const int i = tabs->indexOf(child->widget()); i >= 0)
            tabs->removeTab(i);
    TWinControl::removeControl(child);
}

void TPageControl::updateTab(TTabSheet *page)
{
    if (QTabWidget *tabs = tabWidget())
        if (const int i = tabs->indexOf(page->widget()); i >= 0)
            tabs->setTabText(i, page->caption());
}

TTabSheet *TPageControl::pageAt(int index) const
{
    return index >= 0 && index < pageCount() ? m_pages[std::size_t(index)] : nullptr;
}

void TPageControl::setActivePage(TTabSheet *page)
{
    // Only a page of this page control can be shown in it.
    if (page && page->pageControl() != this)
        page = nullptr;
    // A page without its tab cannot be the one shown: the user could not tell which page it
    // is, nor come back to it once another is chosen. Visible stays as it was set.
    if (page && !page->visible())
        throw Exception(QStringLiteral("the page %1 is hidden (Visible is false): a hidden page cannot be the active page")
                            .arg(page->name()));
    m_stored.activePage = page;
    if (isLoading())
        return;
    if (page)
        tabWidget()->setCurrentWidget(page->widget());
    m_stored.activePage = pageAt(tabWidget()->currentIndex());
}

void TPageControl::pageChanged(int index)
{
    // While loading, the tabs come one by one: the page to show is the description's.
    if (isLoading())
        return;
    TTabSheet *previous = m_stored.activePage;
    m_stored.activePage = pageAt(index);
    if (!m_stored.activePage)
        return;
    // When the focus was on the old page, Qt has moved it into the new one, to the control
    // that last had it there (or left it behind on the hidden page); the new page starts at
    // its first tab stop instead, or, having none, at the tab row.
    QWidget *focus = QApplication::focusWidget();
    const bool onPages = focus && (m_stored.activePage->widget()->isAncestorOf(focus) ||
                                   (previous && previous->widget()->isAncestorOf(focus)));
    if (!onPages)
        return;
    if (TWinControl *first = m_stored.activePage->firstTabStop())
        first->setFocus();
    else
        tabWidget()->tabBar()->setFocus(Qt::TabFocusReason);
}

void TPageControl::placePages()
{
    const QStackedWidget *area = static_cast<PageTabWidget *>(tabWidget())->pageArea();
    if (!area)
        return;
    // The stack places the page on show only; the others take the same place now, so that
    // what is docked on them is where it will be when they show.
    const QRect place = area->contentsRect();
    for (TTabSheet *page : m_pages) {
        if (QWidget *w = page->widget())
            w->setGeometry(place);
        page->boundsShown(place);
    }
}

void TPageControl::loaded()
{
    QTabWidget *tabs = tabWidget();
    for (TTabSheet *page : m_pages)
        if (tabs->indexOf(page->widget()) < 0)
            addTab(page);
    TWinControl::loaded();
    if (m_stored.activePage)
        tabs->setCurrentWidget(m_stored.activePage->widget());
    m_stored.activePage = pageAt(tabs->currentIndex());
}

QString TTabSheet::alignRefusal() const
{
    return QStringLiteral("only alNone is supported: a page is placed by its page control");
}

void TPageControl::releasePages()
{
    for (TTabSheet *page : std::vector<TTabSheet *>(m_pages))
        page->releaseChildWidgets();
}

const PropertyTable &TTabSheet::classProperties()
{
    static const PropertyTable table = Properties<TTabSheet>()
        .string("Caption", &TTabSheet::caption, &TTabSheet::setCaption)
        .table();
    return table;
}

TTabSheet::TTabSheet(TComponent *owner) : TWinControl(owner)
{
    auto *w = new PageWidget(*this);
    setWidget(w);
    w->setAutoFillBackground(true);
    applyFocusPolicy();
}

void TTabSheet::setCaption(const QString &caption)
{
    m_stored.caption = caption;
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

void TTabSheet::loaded()
{
    TWinControl::loaded();
    // Loaded after its page control, which shows its active page by now.
    const TPageControl *pc = pageControl();
    m_holding = pc && pc->activePage() != this;
}

void TTabSheet::releaseChildWidgets()
{
    if (!m_holding) {
        TWinControl::releaseChildWidgets();
        return;
    }
    m_holding = false;
    settleChildWidgets();
    orderFocusChain();
}

TPageControl *TTabSheet::pageControl() const { return dynamic_cast<TPageControl *>(parent()); }

bool TTabSheet::canBeChildOf(const TWinControl &parent) const { return dynamic_cast<const TPageControl *>(&parent); }

#include "page_control.moc"
