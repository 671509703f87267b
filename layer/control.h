// Controls: components with a place on a parent and one Qt widget each.
//
// Who deletes a widget: its control, and nothing else. A control's widget sits inside its
// parent control's widget for drawing, but a parent control that goes first takes its
// children's widgets out of its own widget before it deletes that, so Qt's parent-child
// deletion never reaches a widget that belongs to another control.
#pragma once

#include "component.h"
#include "graphics.h"

#include <QPointer>
#include <optional>
#include <QRect>
#include <QWidget>

class TWinControl;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TControl : public TComponent {
    LAYER_CLASS(TControl)
public:
    explicit TControl(TComponent *owner);
    ~TControl() override;

    QWidget *widget() const { return m_widget; }

    TWinControl *parent() const { return m_parent; }
    // Puts the control on `parent`, which must accept it (TWinControl::acceptsControl).
    void setParent(TWinControl *parent);
    // Whether this kind of control may stand on `parent` at all (a page only on a page control).
    virtual bool canBeChildOf(const TWinControl &parent) const;

    int left() const { return m_bounds.left(); }
    int top() const { return m_bounds.top(); }
    int width() const { return m_bounds.width(); }
    int height() const { return m_bounds.height(); }
    QRect boundsRect() const { return m_bounds; }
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
    virtual void ChangeScale(int m, int d);
    void Loaded() override;

    // Applies the font after it has been changed at run time.
    void fontChanged();

protected:
    // Takes ownership of the control's widget; called once by each control's constructor.
    void setWidget(QWidget *widget);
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
    QPointer<QWidget> m_widget;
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
    LAYER_CLASS(TGraphicControl)
public:
    using TControl::TControl;
};

// A control that can hold the keyboard focus and, if it accepts them, child controls.
class TWinControl : public TControl {
    LAYER_CLASS(TWinControl)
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

    // Offset of the client area's content (the form scrolls it).
    virtual QPoint scrollOffset() const { return {}; }
    // Lays out the aligned children within the client area.
    void alignControls();
    void ChangeScale(int m, int d) override;
    void Loaded() override;

protected:
    // How the widget takes the focus when it is a tab stop; it loses Qt::TabFocus otherwise.
    virtual Qt::FocusPolicy naturalFocusPolicy() const { return Qt::StrongFocus; }
    void applyFocusPolicy();
    // Places a child's widget; containers that manage their children themselves override it.
    virtual void insertControl(TControl *child);
    virtual void removeControl(TControl *child);

private:
    friend class TControl;
    std::vector<TControl *> m_controls;
    int m_tabOrder = -1;
    bool m_tabStop = false;
};
