/*
 * Shows a caption in a QLabel, sizes the control to it and lends the caption to another control as
 * its accessible name. The properties live in m_stored; createWidget() copies them into the
 * widget, and the setters then update both. Naming waits until the widget is in place and is
 * repeated when the caption or the focus control changes. Changes of caption or AutoSize end in
 * setBounds(), where AutoSize overrides the requested size.
 */
#include "label.h"

#include "accessibility.h"

#include <QFontMetrics>
#include <QLabel>

const PropertyTable &TLabel::classProperties()
{
    static const PropertyTable table = Properties<TLabel>()
        .string("Caption", &TLabel::caption, &TLabel::setCaption)
        .boolean("AutoSize", &TLabel::autoSize, &TLabel::setAutoSize)
        .boolean("Transparent", &TLabel::transparent, &TLabel::setTransparent)
        .reference("FocusControl", &TLabel::focusControl, &TLabel::setFocusControl)
        .table();
    return table;
}

QWidget *TLabel::createWidget()
{
    auto *l = new QLabel;
    l->setFocusPolicy(Qt::NoFocus);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Keeps a caption such as "<b>" from being taken for markup.
    l->setTextFormat(Qt::PlainText);
    // Margin, indent and wrapping are off so that the text needs just the width that setBounds()
    // measures.
    l->setMargin(0);
    l->setIndent(0);
    l->setWordWrap(false);
    l->setAutoFillBackground(!m_stored.transparent);
    l->setText(m_stored.caption);
    return l;
}

QLabel *TLabel::label() const { return typedWidget<QLabel>(); }

void TLabel::applyToWidget()
{
    TGraphicControl::applyToWidget();
    nameFocusControl();
}

void TLabel::setTransparent(bool v)
{
    m_stored.transparent = v;
    if (QLabel *l = label())
        l->setAutoFillBackground(!v);
}

void TLabel::setFocusControl(TWinControl *control)
{
    // The registration moves with the pointer, so that notification() can clear it when the
    // control is removed.
    removeFreeNotification(m_stored.focusControl);
    m_stored.focusControl = control;
    if (control)
        freeNotification(control);
    nameFocusControl();
}

void TLabel::notification(TComponent *component, TOperation operation)
{
    TGraphicControl::notification(component, operation);
    if (operation == TOperation::opRemove && component == m_stored.focusControl) {
        // Without this, the next nameFocusControl() would call makeWidget() on a control that is
        // gone.
        m_stored.focusControl = nullptr;
        if (QLabel *l = label())
            l->setBuddy(nullptr);
    }
}

void TLabel::nameFocusControl()
{
    // The label names its control once it has a widget to show the caption.
    if (QLabel *l = label())
        Accessibility::setLabel(*l, m_stored.focusControl ? m_stored.focusControl->makeWidget() : nullptr);
}

TLabel::~TLabel()
{
    // The control it named, if still there, has its own name again.
    if (QLabel *l = label())
        Accessibility::setLabel(*l, nullptr);
}

void TLabel::setCaption(const QString &caption)
{
    m_stored.caption = caption;
    if (QLabel *l = label())
        l->setText(caption);
    if (!isLoading()) {
        nameFocusControl();
        adjustBounds();
    }
}

void TLabel::setAutoSize(bool v)
{
    m_stored.autoSize = v;
    if (!isLoading())
        adjustBounds();
}

// Sending the present bounds through setBounds() keeps the left and top edges and measures the
// size anew.
void TLabel::adjustBounds() { setBounds(boundsRect()); }

void TLabel::setBounds(const QRect &bounds)
{
    QRect r = bounds;
    if (m_stored.autoSize && hasWidget()) {
        // Measured in the font the widget shows, which is the control's or its parent's;
        // saturated as every other place, however far to the right the label stands.
        const QFontMetrics m(widget()->font());
        // A caption 40 pixels wide in a font 13 high gives 40 x 13; an empty one gives width 0 but
        // keeps the font's height.
        const int width = align() == TAlign::alNone ? (m_stored.caption.isEmpty() ? 0 : m.horizontalAdvance(m_stored.caption))
                                                    : r.width();
        r = boundsOf(r.left(), r.top(), width, m.height());
    }
    TGraphicControl::setBounds(r);
}
