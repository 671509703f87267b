/*
 * Puts a captioned QGroupBox behind the control, with its own handling of focus, painting and
 * resizing. Arrow keys reach walkFocusByArrow() through the ArrowWalking base, and a new size goes
 * back to the owning control, which realigns its children.
 */
#include "group_box.h"

#include "guard.h"

#include "focus_walk.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

class FrameWidget : public ArrowWalking<QGroupBox> {
public:
    explicit FrameWidget(TGroupBox &owner) : ArrowWalking(owner), m_owner(owner) {}

protected:
    // QGroupBox without a focus policy hands the focus on to a child; the frame keeps it.
    void focusInEvent(QFocusEvent *e) override { QWidget::focusInEvent(e); }
    void paintEvent(QPaintEvent *) override
    {
        guarded([this] {
            QStylePainter painter(this);
            QStyleOptionGroupBox option;
            initStyleOption(&option);
            // Cleared in the painting option alone: the widget still has the focus, so key presses
            // keep arriving.
            option.state &= ~QStyle::State_HasFocus;
            painter.drawComplexControl(QStyle::CC_GroupBox, option);
        });
    }
    // Controls docked to the frame's bottom follow its size.
    void resizeEvent(QResizeEvent *e) override
    {
        QGroupBox::resizeEvent(e);
        guarded([this] { m_owner.alignControls(); });
    }

private:
    // The base class holds the same control, but privately and as a TWinControl, so the frame
    // keeps a reference of its own for alignControls().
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
    auto *box = new FrameWidget(*this);
    // A caption set before the widget existed is held only in m_stored until here.
    box->setTitle(m_stored.caption);
    return box;
}

QGroupBox *TGroupBox::groupBox() const { return typedWidget<FrameWidget>(); }

void TGroupBox::setCaption(const QString &caption)
{
    m_stored.caption = caption;
    if (QGroupBox *box = groupBox())
        box->setTitle(caption);
}

const PropertyTable &TRadioGroup::classProperties() { return TGroupBox::classProperties(); }
