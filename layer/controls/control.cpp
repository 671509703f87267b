/*
 * Keeps the stored values of controls and their Qt widgets in step, from placing or loading a
 * control until its destruction. Setters store first and then call an apply function, which does
 * nothing while there is no widget; settleWidget() later replays the stored values through those
 * same functions. A change of place, visibility or alignment travels up to the parent, which docks
 * its children again, while a font change travels down to the controls that follow it. Making a
 * widget climbs to the parent first, and destruction unties parent and child from each other, so
 * either may go first.
 */
#include "control.h"

#include "colors.h"
#include "exceptions.h"
#include "screen.h"

#include <algorithm>
#include <cmath>

#include <QEvent>

static const Identifiers<TAlign> alignIdentifiers = {{"alNone", TAlign::alNone}, {"alBottom", TAlign::alBottom}};

const PropertyTable &TControl::classProperties()
{
    static const PropertyTable table = Properties<TControl>()
        .integer("Left", &TControl::left, &TControl::setLeft)
        .integer("Top", &TControl::top, &TControl::setTop)
        .integer("Width", &TControl::width, &TControl::setWidth)
        .integer("Height", &TControl::height, &TControl::setHeight)
        .identifier("Align", &TControl::align, &TControl::setAlign, alignIdentifiers)
        .object("Font", &TControl::font, &TControl::setFont)
        .boolean("ParentFont", &TControl::parentFont, &TControl::setParentFont)
        .identifier("Color", &TControl::color, &TControl::setColor, colorIdentifiers)
        .boolean("Visible", &TControl::visible, &TControl::setVisible)
        .table();
    return table;
}

const PropertyTable &TGraphicControl::classProperties() { return TControl::classProperties(); }

TControl::TControl(TComponent *owner) : TComponent(owner) {}

TControl::~TControl()
{
    // The parent is null here when it was destroyed first, because its destructor clears the
    // pointer in each child. Otherwise the control must leave the parent's list now, or the list
    // would keep a dangling pointer.
    if (m_parent)
        m_parent->removeControl(this);
    // The derived control's model is gone by now: nothing the widget says on its way out
    // may reach it.
    if (m_widget)
        m_widget->blockSignals(true);
    delete m_widget.data();
}

void TControl::setWidget(QWidget *widget)
{
    // A control gets one widget in its life; a second call would leave the first without an owner.
    // Closing a window must not delete the widget either, since the control does that.
    Q_ASSERT(!m_widget);
    m_widget = widget;
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
}

bool TControl::heldBack() const { return m_parent && m_parent->holdsChildWidgets(); }

QWidget *TControl::makeWidget()
{
    if (!m_widget) {
        // A held-back control does not settle itself: the request climbs to the page, which makes
        // the widgets it holds, this one among them. That is why m_widget is read again for the
        // return value.
        if (heldBack())
            m_parent->releaseChildWidgets();
        else
            settleWidget();
    }
    return m_widget;
}

void TControl::settleWidget()
{
    if (!m_widget) {
        if (m_parent)
            (void)m_parent->makeWidget();
        // A control that another one's widget named meanwhile (a label's) has one by now.
        if (!m_widget) {
            QWidget *w = createWidget();
            Q_ASSERT(w);
            setWidget(w);
            if (m_parent)
                m_parent->placeChild(this);
        }
    }
    // Runs even when the widget existed before, which is how a widget made in a constructor
    // receives the values read during loading.
    applyToWidget();
}

void TControl::applyToWidget()
{
    // The font comes before the bounds because adjustToFont() may change the control's size, and
    // applyBounds() must then place the widget with the new one.
    applyFont();
    adjustToFont();
    applyColor();
    applyBounds();
    applyVisible();
}

bool TControl::canBeChildOf(const TWinControl &) const { return true; }

void TControl::setParent(TWinControl *parent)
{
    if (parent == m_parent)
        return;
    if (m_parent)
        m_parent->removeControl(this);
    m_parent = parent;
    if (!m_parent)
        return;
    // Adds the control to the parent's list and places a widget it already has. A control without
    // one gets it from settleWidget() below, or waits if the parent holds widgets back.
    m_parent->insertControl(this);
    // Out of loading a control is complete as soon as it is placed, in its place in the tab order.
    if (isLoading())
        return;
    if (!m_widget && !heldBack())
        settleWidget();
    if (auto *w = dynamic_cast<TWinControl *>(this))
        w->orderWindowFocusChain();
    m_parent->childBoundsChanged();
}

void TControl::setBounds(const QRect &bounds)
{
    // Stored before it is applied, because for a docked control applyBounds() ends in
    // alignControls(), which reads the new height and overwrites the rest of m_bounds with the
    // docked place.
    m_bounds = bounds;
    applyBounds();
    if (m_parent)
        m_parent->childBoundsChanged();
}

void TControl::boundsShown(const QRect &bounds)
{
    // A report that only echoes the geometry the control set itself stops here, so the parent is
    // told of real changes alone.
    if (bounds == m_bounds)
        return;
    m_bounds = bounds;
    if (m_parent)
        m_parent->childBoundsChanged();
}

void TControl::visibleShown(bool visible) { m_visible = visible; }

void TControl::applyBounds()
{
    if (!m_widget || !m_parent)
        return;
    // Bounds are kept in the content's coordinates, so scrolling does not change them: a top of
    // 100 with a scroll offset of 40 puts the widget at 60. The docking that follows sets geometry
    // directly and does not come back here.
    m_widget->setGeometry(m_bounds.translated(-m_parent->scrollOffset()));
    if (m_align != TAlign::alNone)
        m_parent->alignControls();
}

void TControl::setAlign(TAlign align)
{
    // The refusal is raised before anything is stored, so a control that takes no docking keeps
    // its old alignment.
    if (align != TAlign::alNone)
        if (const QString why = alignRefusal(); !why.isEmpty())
            throw Exception(why);
    m_align = align;
    if (m_parent)
        m_parent->alignControls();
}

void TControl::setParentFont(bool v)
{
    // Out of loading, a control that stops following its parent keeps the font it shows.
    if (!v && !isLoading() && parentFont())
        m_font = effectiveFont();
    m_parentFont = v;
    showFont();
}

void TControl::setFont(const TFont &font)
{
    m_font = font;
    fontChanged();
}

const TFont &TControl::effectiveFont() const
{
    // Climbs while the control follows its parent and has one. The top control's own font is the
    // answer when nobody on the way has one, even if its parentFont() is true.
    const TControl *c = this;
    while (c->parentFont() && c->m_parent)
        c = c->m_parent;
    return c->m_font;
}

void TControl::fontChanged()
{
    // While loading, this alone makes parentFont() false unless ParentFont was read as well; an
    // explicit ParentFont wins whichever of the two is read first.
    m_fontStored = true;
    // Out of loading, a changed font is the control's own whatever ParentFont said.
    if (!isLoading())
        m_parentFont = false;
    showFont();
}

void TControl::showFont()
{
    applyFont();
    if (m_widget)
        adjustToFont();
    // Children are visited even when this control has no widget, since theirs may exist already. A
    // child with its own font ends the descent, because what lies within it follows that font.
    if (auto *w = dynamic_cast<TWinControl *>(this))
        for (TControl *c : w->m_controls)
            if (c->parentFont())
                c->showFont();
}

void TControl::applyFont()
{
    if (!m_widget)
        return;
    if (parentFont())
        m_widget->setFont(QFont()); // follow the parent widget's font
    else
        m_widget->setFont(m_font.toQFont());
}

void TControl::setColor(TColor color)
{
    m_color = color;
    applyColor();
}

void TControl::applyColor()
{
    if (!m_widget)
        return;
    QPalette p = m_widget->palette();
    p.setColor(colorRole(), toQColor(m_color));
    m_widget->setPalette(p);
}

void TControl::setVisible(bool visible)
{
    m_visible = visible;
    applyVisible();
    if (!m_parent)
        return;
    // A hidden control takes no room at its parent's edge.
    if (m_align != TAlign::alNone)
        m_parent->alignControls();
    m_parent->childBoundsChanged();
}

void TControl::applyVisible()
{
    // Without a parent nothing is shown: Qt would open a parentless widget as a window of its own.
    if (m_widget && m_parent)
        m_widget->setVisible(m_visible);
}

QRect TControl::boundsOf(qint64 left, qint64 top, qint64 width, qint64 height)
{
    // Each value is limited to 16777215 either way, so the sum of a position and a length is at
    // most 33554430 and fits an int.
    return QRect(saturated(left), saturated(top), saturated(width), saturated(height));
}

void TControl::changeScale(int m, int d)
{
    const QRect r = m_bounds;
    // Scales the edges and takes the size from their difference, so two controls that touch still
    // touch after rounding. Left 10 and width 20 at 3/2 give edges 15 and 45, hence width 30. The
    // right edge is left plus width, not QRect::right(), which is one less.
    const qint64 l = Screen::scaled(r.left(), m, d), t = Screen::scaled(r.top(), m, d);
    const qint64 right = Screen::scaled(qint64(r.left()) + r.width(), m, d), bottom = Screen::scaled(qint64(r.top()) + r.height(), m, d);
    setBounds(boundsOf(l, t, right - l, bottom - t));
    // A control that follows its parent gets the scaled font from there. The new size is only
    // stored here; showScaledFonts() brings it to the widgets.
    if (!parentFont())
        m_font.setSize(Screen::scaledInt(m_font.size(), m, d));
}

namespace {
template <class Each>
void eachWithin(TControl *control, Each each)
{
    // Visits the control before its children and walks the live list, so the action must not add
    // or remove controls.
    each(control);
    if (auto *w = dynamic_cast<TWinControl *>(control))
        for (TControl *c : w->controls())
            eachWithin(c, each);
}
} // namespace

void TControl::keepDesign()
{
    eachWithin(this, [](TControl *c) {
        // A design already kept stays as it is, so calling this again after a scaling does not
        // replace the designed values with scaled ones.
        if (!c->m_design)
            c->m_design = Design{c->m_bounds, c->m_font};
    });
}

void TControl::restoreDesign()
{
    eachWithin(this, [this](TControl *c) {
        if (!c->m_design)
            return;
        // Stored without being shown, as a scaling and then showScaledFonts() are expected to
        // follow. A control with no kept design is left as it is.
        c->m_font = c->m_design->font;
        // The scaling moves what lies within; this control's own place is its parent's.
        if (c != this)
            c->setBounds(c->m_design->bounds);
    });
}

void TControl::showScaledFonts()
{
    // Each control is handled singly instead of through showFont(), which would descend again from
    // every control and repeat the work for those that follow their parent's font.
    eachWithin(this, [](TControl *c) {
        c->applyFont();
        if (c->m_widget)
            c->adjustToFont();
    });
}

void TControl::loaded()
{
    TComponent::loaded();
    if (!heldBack())
        settleWidget();
}

// ---------------------------------------------------------------------------------------

const PropertyTable &TWinControl::classProperties()
{
    static const PropertyTable table = Properties<TWinControl>()
        .integer("TabOrder", &TWinControl::tabOrder, &TWinControl::setTabOrder)
        .boolean("TabStop", &TWinControl::tabStop, &TWinControl::setTabStop)
        .table();
    return table;
}

TWinControl::TWinControl(TComponent *owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    // The derived control's model is gone by now: the widget's signals about its children
    // leaving (a page control's switch of pages) may not reach it.
    if (QWidget *w = widget())
        w->blockSignals(true);
    // Runs before the base destructor deletes this control's widget, so the children's widgets
    // must leave it here. The children themselves are not deleted; without a parent pointer they
    // no longer call back into this object.
    for (TControl *child : m_controls) {
        child->m_parent = nullptr;
        if (child->m_widget)
            child->m_widget->setParent(nullptr);
    }
    m_controls.clear();
}

bool TWinControl::acceptsControl(const TControl &) const { return false; }

void TWinControl::insertControl(TControl *child)
{
    // The order of this list matters: it decides the stacking of widgets, which docked control
    // lies lowest, and the tab order among equal TabOrder values.
    m_controls.push_back(child);
    if (!child->m_widget)
        return;
    if (hasWidget())
        placeChild(child);
    else
        child->m_widget->setParent(nullptr); // placed when this control's widget is made
}

void TWinControl::placeChild(TControl *child)
{
    QWidget *w = child->m_widget;
    // Qt hides a widget when its parent changes and moves it to the corner, so bounds and
    // visibility have to be applied again afterwards.
    w->setParent(clientWidget());
    // Labels lie beneath the windowed controls; among these a later one is in front.
    if (dynamic_cast<TWinControl *>(child))
        w->raise();
    else
        w->lower();
    child->applyBounds();
    child->applyVisible();
}

void TWinControl::restackChildren()
{
    const QWidget *client = clientWidget();
    for (TControl *c : m_controls) {
        QWidget *w = c->m_widget;
        if (!w || w->parentWidget() != client)
            continue;
        // Each windowed control is raised over the earlier ones and each label lowered beneath
        // them. For the list A, L1, B, L2 with labels L1 and L2, the order from back to front is
        // L2, L1, A, B.
        if (dynamic_cast<TWinControl *>(c))
            w->raise();
        else
            w->lower();
    }
}

void TWinControl::applyToWidget()
{
    TControl::applyToWidget();
    // Children that made their widgets in their constructors, placed before this one had its own.
    for (TControl *c : m_controls)
        if (c->m_widget && !c->m_widget->parentWidget())
            placeChild(c);
    applyFocusPolicy();
    // Comes last because docking measures the client area, which has its size only once the bounds
    // are applied.
    alignControls();
}

// Asks upward by turns with heldBack(): the climb ends at a control that has its widget, at one
// that overrides this, or at the top, where the answer is no.
bool TWinControl::holdsChildWidgets() const { return !hasWidget() && heldBack(); }

void TWinControl::releaseChildWidgets()
{
    if (parent())
        parent()->releaseChildWidgets();
}

void TWinControl::settleChildWidgets()
{
    // A copy is walked, so that a change of the list while widgets are being made cannot
    // invalidate the loop.
    const std::vector<TControl *> children = m_controls;
    bool made = false;
    for (TControl *c : children) {
        if (!c->m_widget) {
            // Calls settleWidget() directly, as makeWidget() would find the control held back and
            // send the request up to the page again.
            c->settleWidget();
            made = true;
        }
    }
    // A widget asked for earlier lies beneath those made now, whatever its place in the list, so
    // the stacking is done over.
    if (made)
        restackChildren();
    for (TControl *c : children)
        if (auto *w = dynamic_cast<TWinControl *>(c))
            w->settleChildWidgets();
}

void TWinControl::removeControl(TControl *child)
{
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), child), m_controls.end());
}

void TWinControl::setTabOrder(int order)
{
    m_tabOrder = order;
    if (!isLoading() && parent())
        orderWindowFocusChain();
}

void TWinControl::setTabStop(bool tabStop)
{
    // Asking for a tab stop on a control that does not take the focus by Tab stores false, so
    // tabStop() tells what really applies.
    m_tabStop = tabStop && (naturalFocusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    applyFocusPolicy();
}

void TWinControl::orderWindowFocusChain()
{
    TWinControl *top = this;
    while (top->parent())
        top = top->parent();
    if (top->hasWidget())
        top->orderFocusChain();
}

void TWinControl::applyFocusPolicy()
{
    if (!hasWidget())
        return; // applied when the widget is made
    if (QWidget *w = focusWidget()) {
        Qt::FocusPolicy policy = naturalFocusPolicy();
        // Only the Tab part is removed: a control with StrongFocus still takes the focus by a
        // click.
        if (!m_tabStop)
            policy = Qt::FocusPolicy(policy & ~Qt::TabFocus);
        w->setFocusPolicy(policy);
    }
}

bool TWinControl::canFocus() const
{
    const QWidget *w = focusWidget();
    // Visibility is judged relative to the window, so the answer can be yes before the window
    // itself is shown.
    return w && w->isVisibleTo(w->window()) && w->isEnabled() && visible();
}

void TWinControl::setFocus()
{
    if (QWidget *w = focusWidget())
        w->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::focused() const
{
    const QWidget *w = focusWidget();
    return w && w->hasFocus();
}

static void collectTabChain(const TWinControl &parent, std::vector<TWinControl *> &out)
{
    for (TWinControl *c : parent.tabList()) {
        // A control precedes those within it: with A holding A1, and B after A, the chain is A,
        // A1, B.
        out.push_back(c);
        collectTabChain(*c, out);
    }
}

std::vector<TWinControl *> TWinControl::tabChain() const
{
    std::vector<TWinControl *> chain;
    collectTabChain(*this, chain);
    return chain;
}

TWinControl *TWinControl::firstTabStop() const
{
    std::vector<TWinControl *> chain;
    collectTabChain(*this, chain);
    for (TWinControl *c : chain) {
        QWidget *w = c->focusWidget();
        // Looks at the widget's actual policy and state as well as the stored TabStop. Visibility
        // is measured up to this control, so a hidden container in between rules out what it
        // holds.
        if (c->tabStop() && w && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(widget()))
            return c;
    }
    return nullptr;
}

void TWinControl::orderFocusChain()
{
    // Qt places only widgets that take the focus. One that takes none (a page, a frame)
    // takes it while it is placed, so that Tab from it, focused by the program, still goes
    // on in order, whichever widgets were made after it.
    QWidget *previous = nullptr;
    Qt::FocusPolicy previousPolicy = Qt::NoFocus;
    auto place = [&](QWidget *w) {
        const Qt::FocusPolicy policy = w->focusPolicy();
        if (policy == Qt::NoFocus)
            w->setFocusPolicy(Qt::ClickFocus);
        if (previous)
            QWidget::setTabOrder(previous, w);
        // The borrowed policy is given back one step late, after the widget has been linked to its
        // successor, because Qt needs both to accept focus during setTabOrder(). A frame followed
        // by an edit holds ClickFocus until the edit is linked, then returns to NoFocus.
        if (previous && previous->focusPolicy() != previousPolicy)
            previous->setFocusPolicy(previousPolicy);
        previous = w;
        previousPolicy = policy;
    };
    if (QWidget *own = focusWidget())
        place(own);
    for (TWinControl *c : tabChain())
        if (QWidget *w = c->focusWidget())
            place(w);
    // The last widget has no successor to trigger the restoring, so it happens here.
    if (previous)
        previous->setFocusPolicy(previousPolicy);
}

std::vector<TWinControl *> TWinControl::tabList() const
{
    std::vector<TWinControl *> list;
    for (TControl *c : m_controls)
        if (auto *w = dynamic_cast<TWinControl *>(c))
            list.push_back(w);
    // Stability lets equal orders keep their stored sequence, and a control whose order was not
    // set has -1 and comes before 0. Orders 2, 0, 2 yield the second control, then the first, then
    // the third.
    std::stable_sort(list.begin(), list.end(), [](TWinControl *a, TWinControl *b) { return a->tabOrder() < b->tabOrder(); });
    return list;
}

void TWinControl::alignControls()
{
    if (!hasWidget())
        return; // aligned when the widget is made
    QWidget *client = clientWidget();
    if (!client)
        return;
    // Docked controls stack up from the bottom edge, the first in stored order lowest; their
    // tops saturate where Qt's places end, however many there are.
    int bottom = client->height();
    for (TControl *c : m_controls) {
        if (c->align() != TAlign::alBottom || !c->visible())
            continue;
        // In a client area 200 wide and 100 high, docked heights of 20 and 30 give tops of 80 and
        // 50, both at left 0 and width 200.
        const QRect r(0, saturated(qint64(bottom) - c->height()), client->width(), c->height());
        bottom = r.top();
        // Written directly, since setBounds() would apply the bounds and call this function again
        // for a docked control.
        c->m_bounds = r;
        if (QWidget *w = c->m_widget)
            w->setGeometry(r);
    }
}

void TWinControl::changeScale(int m, int d)
{
    for (TControl *c : m_controls)
        c->changeScale(m, d);
    TControl::changeScale(m, d);
}


