#include "label.h"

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

TLabel::TLabel(TComponent *owner) : TGraphicControl(owner) { makeWidgetWhenNeeded(); }

QWidget *TLabel::createWidget()
{
    m_label = new QLabel;
    m_label->setFocusPolicy(Qt::NoFocus);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMargin(0);
    m_label->setIndent(0);
    m_label->setWordWrap(false);
    m_label->setAutoFillBackground(!m_transparent);
    m_label->setText(m_caption);
    return m_label;
}

void TLabel::setTransparent(bool v)
{
    m_transparent = v;
    if (m_label)
        m_label->setAutoFillBackground(!v);
}

void TLabel::setFocusControl(TWinControl *control)
{
    removeFreeNotification(m_focusControl);
    m_focusControl = control;
    if (m_focusControl)
        freeNotification(m_focusControl);
    if (!isLoading())
        nameFocusControl();
}

void TLabel::notification(TComponent *component, TOperation operation)
{
    TGraphicControl::notification(component, operation);
    if (operation == TOperation::opRemove && component == m_focusControl)
        m_focusControl = nullptr;
}

void TLabel::nameFocusControl()
{
    QWidget *target = m_focusControl ? m_focusControl->widget() : nullptr;
    if (!target)
        return;
    // A caption has no accelerator here, so the buddy adds no shortcut; it only tells Qt's
    // accessibility which label names the control. Views ignore buddies, hence the name too.
    static_cast<QLabel *>(widget())->setBuddy(target);
    target->setAccessibleName(caption());
}

void TLabel::setCaption(const QString &caption)
{
    m_caption = caption;
    if (m_label)
        m_label->setText(caption);
    if (!isLoading())
        nameFocusControl();
    if (!isLoading())
        adjustBounds();
}

void TLabel::adjustBounds()
{
    clearBoundsPending();
    if (!m_autoSize)
        return;
    const QFontMetrics m(effectiveFont().toQFont());
    const QString text = caption();
    setBounds(QRect(left(), top(), text.isEmpty() ? 0 : m.horizontalAdvance(text), m.height()));
}

void TLabel::loaded()
{
    TGraphicControl::loaded();
    if (widgetPutOff())
        setBoundsPending(); // measured when asked for, or when the widget is made
    else
        widgetReady();
}

void TLabel::widgetReady()
{
    adjustBounds();
    nameFocusControl();
}
