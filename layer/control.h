// Controls: components with a place on a parent and one Qt widget each.
//
// Who deletes a widget: its control, and nothing else. A control's widget sits inside its
// parent control's widget for drawing, but a parent control that goes first takes its
// children's widgets out of its own widget before it deletes that, so Qt's parent-child
// deletion never reaches a widget that belongs to another control.
//
// When a widget is made: the page control, its pages, the tree, the memo and the status bar
// make theirs in their constructor. The other controls (labels, edits, combo boxes, buttons,
// frames, spinners, sliders) make theirs when it is needed, so that the controls of a page
// that is not shown cost nothing before the window is first drawn. Such a control, loaded
// onto a hidden parent, puts its widget off until the first of: the parent being shown,
// anything asking for widget() or for a value that only the widget knows, or the form making
// what is left once it has been drawn. Until then it keeps what it was given. Out of loading
// it makes its widget when it is placed on a parent.
#pragma once

#include "component.h"
#include "graphics.h"

#include <QPointer>
#include <algorithm>
#include <memory>
#include <optional>
#include <QRect>
#include <QWidget>

class TWinControl;

// The positions between two stored limits, whichever way round they were given.
struct Range {
    int low;
    int high;
    static Range between(int a, int b) { return {std::min(a, b), std::max(a, b)}; }
    int clamp(int v) const { return std::clamp(v, low, high); }
    bool contains(int v) const { return v >= low && v <= high; }
};

// Where a control stands on its parent: at its own place, or docked to the bottom edge over
// the parent's full width (as the status bar is).
enum class TAlign { alNone, alBottom };

class TControl : public TComponent {
    LAYER_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent *owner);
    ~TControl() override;

    // The control's widget; one that was put off is made now.
    QWidget *widget() const;
    // Whether the widget exists; asking makes nothing.
    bool hasWidget() const { return m_widget; }
    // Whether the control was loaded onto a hidden parent and has not made its widget yet.
    bool widgetPutOff() const { return m_putOff; }

    TWinControl *parent() const { return m_parent; }
    // Puts the control on `parent`, which must accept it (TWinControl::acceptsControl).
    void setParent(TWinControl *parent);
    // Whether this kind of control may stand on `parent` at all (a page only on a page control).
    virtual bool canBeChildOf(const TWinControl &parent) const;

    int left() const { return boundsRect().left(); }
    int top() const { return boundsRect().top(); }
    int width() const { return boundsRect().width(); }
    int height() const { return boundsRect().height(); }
    QRect boundsRect() const
    {
        if (m_boundsPending)
            const_cast<TControl *>(this)->settleBounds();
        return m_bounds;
    }
    void setLeft(int v) { setBounds(boundsOf(v, top(), width(), height())); }
    void setTop(int v) { setBounds(boundsOf(left(), v, width(), height())); }
    void setWidth(int v) { setBounds(boundsOf(left(), top(), v, height())); }
    void setHeight(int v) { setBounds(boundsOf(left(), top(), width(), v)); }
    virtual void setBounds(const QRect &bounds);
    // A rectangle from edges that may lie beyond what Qt can place: each saturates at
    // Qt's widget size limit, as Qt's own geometry does, so that no sum overflows.
    static QRect boundsOf(qint64 left, qint64 top, qint64 width, qint64 height);

    TAlign align() const { return m_align; }
    void setAlign(TAlign align);

    // The control's own font; with parentFont() true the control shows its parent's instead.
    TFont &font() { return m_font; }
    const TFont &font() const { return m_font; }
    bool parentFont() const { return m_parentFont.value_or(!m_fontStored); }
    void setParentFont(bool v) { m_parentFont = v; }
    // The font the control shows.
    const TFont &effectiveFont() const;

    TColor color() const { return m_color; }
    void setColor(TColor color);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);

    // Scaling at load: edges multiplied by m / d; an own font scaled too.
    virtual void changeScale(int m, int d);
    void loaded() override;

    // Applies the font after it has been changed at run time.
    void fontChanged();

protected:
    // Takes ownership of the control's widget; called once by each control's constructor.
    void setWidget(QWidget *widget);
    // For a control that makes its widget when it is needed: its constructor calls
    // makeWidgetWhenNeeded() instead of setWidget(), and createWidget() returns the widget,
    // made from the state the control keeps.
    void makeWidgetWhenNeeded() { m_madeWhenNeeded = true; }
    virtual QWidget *createWidget() { return nullptr; }
    // What loaded() does with the widget, for a control whose widget was put off: run by
    // loaded(), or once the widget is made.
    virtual void widgetReady() {}
    // For a control that sizes itself to its content: measuring can wait until the bounds are
    // first asked for, when measureBounds() sizes the control.
    void setBoundsPending() { m_boundsPending = true; }
    void clearBoundsPending() { m_boundsPending = false; }
    virtual void measureBounds() {}
    // Places the widget; the form shifts its children by its scroll position.
    virtual void applyBounds();
    virtual void applyColor();
    // Shows or hides the widget as Visible says; a page of a page control leaves that to it.
    virtual void applyVisible();
    // The palette role that Color paints.
    virtual QPalette::ColorRole colorRole() const { return QPalette::Window; }
    // Reads of the Font property mark the font as the control's own.
    TFont &storedFont()
    {
        m_fontStored = true;
        return m_font;
    }

private:
    friend class TWinControl;
    // Makes the widget of a control that makes it when needed, puts it on its parent and
    // gives it the control's place, font, colour and visibility.
    void makeOwnWidget();
    void settleBounds()
    {
        m_boundsPending = false;
        measureBounds();
    }
    // Applies to a newly made widget what TWinControl adds to a control.
    virtual void widgetMade() {}

    QPointer<QWidget> m_widget;
    bool m_madeWhenNeeded = false;
    bool m_putOff = false;
    bool m_boundsPending = false;
    TWinControl *m_parent = nullptr;
    QRect m_bounds;
    TAlign m_align = TAlign::alNone;
    TFont m_font;
    bool m_fontStored = false;
    std::optional<bool> m_parentFont;
    TColor m_color = TColor::clBtnFace;
    bool m_colorStored = false;
    bool m_visible = true;
};

// A control that is drawn on its parent's surface, beneath every windowed control there.
class TGraphicControl : public TControl {
    LAYER_CLASS(TGraphicControl, TControl)
public:
    using TControl::TControl;
};

// A control that can hold the keyboard focus and, if it accepts them, child controls.
class TWinControl : public TControl {
    LAYER_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent *owner);
    ~TWinControl() override;

    // The widget that children are placed in.
    virtual QWidget *clientWidget() const { return widget(); }
    // Whether `child` may be placed on this control.
    virtual bool acceptsControl(const TControl &child) const;
    const std::vector<TControl *> &controls() const { return m_controls; }

    int tabOrder() const { return m_tabOrder; }
    void setTabOrder(int order) { m_tabOrder = order; }
    bool tabStop() const { return m_tabStop; }
    void setTabStop(bool tabStop);

    // The widget that takes the keyboard focus for this control.
    virtual QWidget *focusWidget() const { return widget(); }
    bool canFocus() const;
    void setFocus();
    bool focused() const;
    // The windowed children in tab order (stable for equal orders).
    std::vector<TWinControl *> tabList() const;
    // Every windowed control within this one, depth first, each parent's children in tab order.
    std::vector<TWinControl *> tabChain() const;
    // The first control in tab order within this one that can take the focus by Tab.
    TWinControl *firstTabStop() const;

    // Offset of the client area's content (the form scrolls it).
    virtual QPoint scrollOffset() const { return {}; }
    // Makes the widgets of the controls within this one that put theirs off.
    void makePutOffWidgets();
    // Lays out the aligned children within the client area.
    void alignControls();
    void changeScale(int m, int d) override;
    void loaded() override;

protected:
    // How the widget takes the focus when it is a tab stop; it loses Qt::TabFocus otherwise.
    virtual Qt::FocusPolicy naturalFocusPolicy() const { return Qt::StrongFocus; }
    void applyFocusPolicy();
    // Places a child's widget; containers that manage their children themselves override it.
    virtual void insertControl(TControl *child);
    virtual void removeControl(TControl *child);
    // Called on the outermost control once widgets that were put off have been made, as the
    // order of the keyboard focus among them is set when they exist.
    virtual void putOffWidgetsMade() {}

private:
    friend class TControl;
    void widgetMade() override;
    // Puts a child's widget into the client widget, beneath or above its siblings.
    void placeChild(TControl *child);
    // Stacks the children's widgets as if they had been made in order.
    void restackChildren();
    // Makes the put-off widgets of the children when the client widget is first shown.
    void watchForShow();
    void makePutOffWidgetsWithin(std::vector<TControl *> &made);

    std::vector<TControl *> m_controls;
    std::unique_ptr<QObject> m_showWatch;
    bool m_hasPutOffChildren = false;
    int m_tabOrder = -1;
    bool m_tabStop = false;
};
