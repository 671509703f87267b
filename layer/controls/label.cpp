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

QWidget *TLabel::createWidget()
{
    m_label = new QLabel;
    m_label->setFocusPolicy(Qt::NoFocus);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMargin(0);
    m_label->setIndent(0);
    m_label->setWordWrap(false);
    m_label->setAutoFillBackground(!m_stored.transparent);
    m_label->setText(m_stored.caption);
    adjustBounds();
    return m_label;
}

void TLabel::applyToWidget()
{
    TGraphicControl::applyToWidget();
    nameFocusControl();
}

void TLabel::setTransparent(bool v)
{
    m_stored.transparent = v;
    if (m_label)
        m_label->setAutoFillBackground(!v);
}

void TLabel::setFocusControl(TWinControl *control)
{
    removeFreeNotification(m_stored.focusControl);
    m_stored.focusControl = control;
    if (control)
        freeNotification(control);
    nameFocusControl();
}

void TLabel::notification(TComponent *component, TOperation operation)
{
    TGraphicControl::notification(component, operation);
    if (operation == TOperation::opRemove && component == m_stored.focusControl)
        m_stored.focusControl = nullptr;
}

void TLabel::nameFocusControl()
{
    // The label names its control once it has a widget to show the caption.
    if (!m_label || !m_stored.focusControl)
        return;
    QWidget *target = m_stored.focusControl->makeWidget();
    // A caption has no accelerator here, so the buddy adds no shortcut; it only tells Qt's
    // accessibility which label names the control. Views ignore buddies, hence the name too.
    m_label->setBuddy(target);
    target->setAccessibleName(m_stored.caption);
}

void TLabel::setCaption(const QString &caption)
{
    m_stored.caption = caption;
    if (m_label)
        m_label->setText(caption);
    if (!isLoading()) {
        nameFocusControl();
        adjustBounds();
    }
}

void TLabel::adjustBounds()
{
    if (!m_stored.autoSize)
        return;
    const QFontMetrics m(effectiveFont().toQFont());
    const QString &text = m_stored.caption;
    setBounds(boundsOf(left(), top(), text.isEmpty() ? 0 : m.horizontalAdvance(text), m.height()));
}
