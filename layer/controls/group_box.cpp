#include "group_box.h"

#include "../guard.h"

#include "focus_walk.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

class FrameWidget : public QGroupBox {
public:
    explicit FrameWidget(TGroupBox &owner) : m_owner(owner) {}

protected:
    // QGroupBox without a focus policy hands the focus on to a child; the frame keeps it.
    void focusInEvent(QFocusEvent *e) override { QWidget::focusInEvent(e); }
    void paintEvent(QPaintEvent *) override
    {
        guarded([this] {
            QStylePainter painter(this);
            QStyleOptionGroupBox option;
            initStyleOption(&option);
            option.state &= ~QStyle::State_HasFocus;
            painter.drawComplexControl(QStyle::CC_GroupBox, option);
        });
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (!guarded(true, [&] { return walkFocusByArrow(m_owner, *e); }))
            QGroupBox::keyPressEvent(e);
    }

private:
    TGroupBox &m_owner;
};

const PropertyTable &TGroupBox::classProperties()
{
    static const PropertyTable table = Properties<TGroupBox>()
        .string("Caption", &TGroupBox::caption, &TGroupBox::setCaption)
        .table();
    return table;
}

QWidget *TGroupBox::createWidget()
{
    m_box = new FrameWidget(*this);
    m_box->setTitle(m_caption);
    return m_box;
}

QGroupBox *TGroupBox::groupBox() const { return m_box; }

void TGroupBox::setCaption(const QString &caption)
{
    m_caption = caption;
    if (m_box)
        m_box->setTitle(caption);
}

const PropertyTable &TRadioGroup::classProperties() { return TGroupBox::classProperties(); }
