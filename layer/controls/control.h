// Controls: components with a place on a parent and one Qt widget each.
//
// Who deletes a widget: its control, and nothing else. A control's widget sits inside its
// parent control's widget for drawing, but a parent control that goes first takes its
// children's widgets out of its own widget before it deletes that, so Qt's parent-child
// deletion never reaches a widget that belongs to another control.
//
// When a widget is made: TControl decides, in settleWidget(), and nowhere else.
// - The page control, its pages, the tree, the memo, the status bar and the form hold their
//   content in their widgets: they make them in their constructors (setWidget).
// - The other controls (labels, edits, combo boxes, buttons, frames, spinners, sliders) keep
//   their stored values in one struct and make their widgets from it in createWidget(), when
//   the control is loaded, or, out of loading, when it is placed on a parent. A page that is
//   not shown once loaded holds theirs back (TTabSheet): the widgets within it are made when
//   it is first shown, when one of them is asked for (makeWidget()), or a moment after the
//   window's first drawing.
// - Reading never makes anything. Out of loading, a setter whose effect on other values follows
//   Qt's rules (a radio button's check unchecks its neighbours; a combo box's items, choice and
//   text go together) makes the widget first and lets Qt apply them.
//
// Where a value lives: in one place, the control's model, for the control's whole life, and
// every getter of a stored property reads the model and nothing else. A control's model is
// the one struct of stored values that its class keeps (m_stored), beside the values that its
// bases keep (TControl: place, alignment, font, colour, visibility; TWinControl: tab order and
// tab stop; the form, forms/form.h: caption, scaling, scrolling, its creation handler), each
// base's as members of its own. Two kinds of value live elsewhere, and the getters read them
// there:
// - the content of the memo and of the tree (their lines, their nodes' texts, pictures and
//   opening) is Qt's own model of it, the text document and the tree's items, made in the
//   constructor, which the user edits in place and of which the control keeps no copy;
// - the items of a collection (a status panel, a tree node) are objects of their own, which
//   their collection keeps in the control.
// Kept beside the struct, and no values: a control's ties to others (the spinner's key filter
// on its edit's widget and the edit's observer of its text), a page's holding back of its
// controls' widgets, the page control's list of its pages (its children that are pages), and
// the state of an action under way (a spinner writing its edit's text). So, for the author of
// a control:
// - a setter stores into the model, then shows the value through the same function that
//   createWidget() calls, whenever the widget exists (a font, a size or a range that changes
//   what else shows, shows that too);
// - what the user changes in the widget (text, position, check, choice, the window's place,
//   size and visibility, a page's place given by its page control) is written back into the
//   model by the widget's signals or events as it happens, without being applied back;
//   createWidget() connects them once the widget holds the model's values, and the widget's
//   signals are blocked while it is deleted;
// - a value that the window decides (a docked control's place, a label sized to its caption,
//   the page a page control shows) is written into the model where it is decided;
// - every event override of a widget, and every slot or lambda connected to a signal, does
//   its work through guarded() (core/guard.h); the accessible interfaces' plain reads, which
//   call nothing that can raise, are the exception, and their actions are guarded;
// - a rule that several controls follow is written once: the radio buttons' tab stop follows
//   their check (TRadioButton::checkShown), the arrow keys' walk among neighbours is
//   ArrowWalking (focus_walk.h), and a label names its control to screen readers through
//   Accessibility::setLabel (accessibility.h), the one place that names a widget after
//   another.
#pragma once

#include "component.h"
#include "fonts.h"

#include <QPointer>
#include <algorithm>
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

    // The control's widget, or null while it has none yet (or once it is gone). Asking makes
    // nothing.
    QWidget *widget() const { return m_widget; }
    bool hasWidget() const { return m_widget; }
    // The widget as the class the control made it: each control's typed access goes through
    // the one pointer that Qt clears when the widget is deleted.
    template <class W>
    W *typedWidget() const
    {
        return static_cast<W *>(m_widget.data());
    }
    // Makes the widget now, if the control has none yet (and, if its page held it back, the
    // others of that page with it), and returns it.
    QWidget *makeWidget();

    TWinControl *parent() const { return m_parent; }
    // Puts the control on `parent`, which must accept it (TWinControl::acceptsControl).
    void setParent(TWinControl *parent);
    // Whether this kind of control may stand on `parent` at all (a page only on a page control).
    virtual bool canBeChildOf(const TWinControl &parent) const;

    int left() const { return boundsRect().left(); }
    int top() const { return boundsRect().top(); }
    int width() const { return boundsRect().width(); }
    int height() const { return boundsRect().height(); }
    QRect boundsRect() const { return m_bounds; }
    void setLeft(int v) { setBounds(boundsOf(v, top(), width(), height())); }
    void setTop(int v) { setBounds(boundsOf(left(), v, width(), height())); }
    void setWidth(int v) { setBounds(boundsOf(left(), top(), v, height())); }
    void setHeight(int v) { setBounds(boundsOf(left(), top(), width(), v)); }
    virtual void setBounds(const QRect &bounds);
    // A rectangle from edges that may lie beyond what Qt can place: each saturates at
    // Qt's widget size limit, as Qt's own geometry does, so that no sum overflows.
    static QRect boundsOf(qint64 left, qint64 top, qint64 width, qint64 height);
    // One such edge or length, worked out in a wider type from stored values.
    static int saturated(qint64 v) { return int(std::clamp<qint64>(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)); }

    TAlign align() const { return m_align; }
    // A control that its parent places (a page, a window) takes alNone only.
    void setAlign(TAlign align);

    // The font the control shows: its own, or with parentFont() true its parent's.
    const TFont &font() const { return effectiveFont(); }
    // The font becomes the control's own (ParentFont false, unless the description says
    // otherwise while it is read) and shows.
    void setFont(const TFont &font);
    bool parentFont() const { return m_parentFont.value_or(!m_fontStored); }
    // Out of loading, turned off it keeps the parent's font as the control's own.
    void setParentFont(bool v);
    // The font the control shows.
    const TFont &effectiveFont() const;

    TColor color() const { return m_color; }
    void setColor(TColor color);
    // Shows the colour that Color names as the desktop's scheme has it now.
    void showColor() { applyColor(); }
    // The palette role that Color paints.
    virtual QPalette::ColorRole colorRole() const { return QPalette::Window; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible);

    // Scaling at load: edges multiplied by m / d; an own font scaled too.
    virtual void changeScale(int m, int d);
    // The place, size and own font as designed, for this control and every one within it:
    // kept before the first scaling, and taken again before a scaling for another text size
    // (this control's font, and the controls within it whole), so that that one starts from
    // the design as a start at that size does and no rounding adds up. Once scaled again,
    // showScaledFonts() shows every control's font.
    void keepDesign();
    void restoreDesign();
    void showScaledFonts();
    void loaded() override;

protected:
    // Why the control takes no Align but alNone, or nothing when it takes any.
    virtual QString alignRefusal() const { return {}; }
    // The widget was placed, or shown or hidden, by someone else (the window manager, the
    // page control): the model takes what the widget reports, without applying it back.
    void boundsShown(const QRect &bounds);
    void visibleShown(bool visible);
    // Shows the font after a change of it, or of the font it follows: the widget's font, the
    // size that follows it, and the same for the controls within that follow this one's.
    void showFont();
    // Sizes the control to the font it shows, for a control that sizes itself; called when
    // the widget is made and whenever the font it shows changes.
    virtual void adjustToFont() {}
    // Takes ownership of the widget of a control that makes it in its constructor.
    void setWidget(QWidget *widget);
    // Makes the widget of a control that does not make it in its constructor, from the
    // control's stored values; called once, by settleWidget().
    virtual QWidget *createWidget() { return nullptr; }
    // Gives the widget what the control keeps for it: place, font, colour, visibility.
    virtual void applyToWidget();
    // Places the widget; the form shifts its children by its scroll position.
    virtual void applyBounds();
    virtual void applyColor();
    // Shows or hides the widget as Visible says; a page of a page control leaves that to it.
    virtual void applyVisible();
    // Gives the widget the font it shows: its own, or its parent's.
    virtual void applyFont();

private:
    friend class TWinControl;
    // Whether the control's widget waits for its page (TWinControl::holdsChildWidgets).
    bool heldBack() const;
    // The font is stored: the control's own from then on, and shown.
    void fontChanged();
    // The one place where widgets come to be: makes the widget if there is none yet (its
    // parent's first), puts it on the parent and gives it the control's values.
    void settleWidget();

    QPointer<QWidget> m_widget;
    TWinControl *m_parent = nullptr;
    QRect m_bounds;
    TAlign m_align = TAlign::alNone;
    TFont m_font;
    bool m_fontStored = false;
    std::optional<bool> m_parentFont;
    TColor m_color = TColor::clBtnFace;
    bool m_visible = true;
    struct Design {
        QRect bounds;
        TFont font;
    };
    std::optional<Design> m_design;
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
    // Out of loading, Qt's focus chain of the window is ordered again.
    void setTabOrder(int order);
    bool tabStop() const { return m_tabStop; }
    // A control whose widget never takes the focus by Tab (a frame, a page) is never a tab stop.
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
    // Lays out the aligned children within the client area.
    void alignControls();
    void changeScale(int m, int d) override;

protected:
    // How the widget takes the focus when it is a tab stop; it loses Qt::TabFocus otherwise.
    virtual Qt::FocusPolicy naturalFocusPolicy() const { return Qt::StrongFocus; }
    void applyFocusPolicy();
    void applyToWidget() override;
    // Places a child's widget; containers that manage their children themselves override it.
    virtual void insertControl(TControl *child);
    virtual void removeControl(TControl *child);
    // Whether the widgets of the controls within this one wait: only a page holds them back
    // (TTabSheet), and the controls within a control that waits wait with it.
    virtual bool holdsChildWidgets() const;
    // Makes the widgets that the page holding this control's children held back.
    virtual void releaseChildWidgets();
    // Makes every widget within this control that is still to be made, each parent's
    // children in stored order, then stacks them as if they had been made at once.
    void settleChildWidgets();
    // Orders Qt's focus chain among the widgets within this control by tab order, after the
    // control's own widget.
    void orderFocusChain();
    // Orders the focus chain of the whole window again, after a change of the tab order.
    void orderWindowFocusChain();
    // A child's place, size or visibility changed (the form's scroll range follows them).
    virtual void childBoundsChanged() {}

private:
    friend class TControl;
    // Puts a child's widget into the client widget, beneath or above its siblings.
    void placeChild(TControl *child);
    // Stacks the children's widgets as if they had been made in order.
    void restackChildren();

    std::vector<TControl *> m_controls;
    int m_tabOrder = -1;
    bool m_tabStop = false;
};
