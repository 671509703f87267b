#include "buttons.h"

#include "style.h"
#include "guard.h"

#include "focus_walk.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QRadioButton>

namespace {
// The gap between the mark and the caption: Qt's Windows style puts 6 pixels there, which
// leaves the captions of the card's buttons too little room in their stored widths with the
// pinned font; 3 pixels keeps mark and caption apart and every caption whole.
class ButtonStyle : public QProxyStyle {
public:
    ButtonStyle() : QProxyStyle(createWindowsStyle()) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if ((metric == PM_RadioButtonLabelSpacing || metric == PM_CheckBoxLabelSpacing) && widget)
            return 3;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};
} // namespace

class RadioButtonWidget : public ArrowWalking<QRadioButton> {
public:
    explicit RadioButtonWidget(TRadioButton &owner) : ArrowWalking(owner), m_owner(owner) {}

    // The tab stop follows the checked state, for this button and its siblings. Qt's own rule
    // (the focused button of a group is its tab stop) runs on every focus change and is undone here.
    void syncTabStops()
    {
        if (!parentWidget()) {
            m_owner.checkShown(isChecked());
            return;
        }
        for (auto *b : parentWidget()->findChildren<RadioButtonWidget *>(Qt::FindDirectChildrenOnly))
            b->m_owner.checkShown(b->isChecked());
    }

protected:
    void focusInEvent(QFocusEvent *e) override
    {
        QRadioButton::focusInEvent(e);
        guarded([&] {
            switch (e->reason()) {
            case Qt::MouseFocusReason:
            case Qt::ActiveWindowFocusReason:
            case Qt::PopupFocusReason:
                // A press checks the button only when it is released over it.
                break;
            default:
                if (!isChecked())
                    setChecked(true);
                break;
            }
            syncTabStops();
        });
    }

private:
    TRadioButton &m_owner;
};

namespace {
class CheckBoxWidget : public ArrowWalking<QCheckBox> {
public:
    using ArrowWalking::ArrowWalking;
};
} // namespace

const PropertyTable &TRadioButton::classProperties()
{
    static const PropertyTable table = Properties<TRadioButton>()
        .string("Caption", &TRadioButton::caption, &TRadioButton::setCaption)
        .boolean("Checked", &TRadioButton::checked, &TRadioButton::setChecked)
        .table();
    return table;
}

TRadioButton::TRadioButton(TComponent *owner) : TWinControl(owner) { setTabStop(false); }

QWidget *TRadioButton::createWidget()
{
    auto *b = new RadioButtonWidget(*this);
    b->setStyle(sharedStyle<ButtonStyle>());
    b->setAutoExclusive(true);
    b->setAutoFillBackground(true);
    b->setText(m_stored.caption);
    b->setChecked(m_stored.checked);
    // A click, a key or a neighbour's check: the check and the tab stop go with it.
    QObject::connect(b, &QRadioButton::toggled, b, [this](bool on) { guarded([&] { checkShown(on); }); });
    return b;
}

QRadioButton *TRadioButton::button() const { return typedWidget<RadioButtonWidget>(); }

void TRadioButton::setCaption(const QString &caption)
{
    m_stored.caption = caption;
    if (QRadioButton *b = button())
        b->setText(caption);
}

void TRadioButton::checkShown(bool checked)
{
    // Only the checked button of a group is a tab stop: Tab enters the group there.
    m_stored.checked = checked;
    setTabStop(checked);
}

void TRadioButton::setChecked(bool checked)
{
    if (!hasWidget() && !isLoading())
        (void)makeWidget();
    QRadioButton *b = button();
    if (!b) {
        checkShown(checked);
        return;
    }
    if (checked || !b->isChecked()) {
        b->setChecked(checked);
        return;
    }
    uncheck();
}

void TRadioButton::uncheck()
{
    QRadioButton *b = button();
    if (!b) {
        checkShown(false);
        return;
    }
    // Qt keeps the checked button of a group checked; the program may still clear it.
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
}

void TRadioButton::loaded()
{
    TWinControl::loaded();
    // The buttons of a parent are loaded in stored order, and each widget is made before it
    // stands among its neighbours: of the buttons described as checked, the last one is, and
    // those before it in stored order are not.
    if (!m_stored.checked || !parent())
        return;
    for (TControl *c : parent()->controls()) {
        if (c == this)
            break;
        if (auto *before = dynamic_cast<TRadioButton *>(c); before && before->checked())
            before->uncheck();
    }
}

const PropertyTable &TCheckBox::classProperties()
{
    static const PropertyTable table = Properties<TCheckBox>()
        .string("Caption", &TCheckBox::caption, &TCheckBox::setCaption)
        .boolean("Checked", &TCheckBox::checked, &TCheckBox::setChecked)
        .boolean("AllowGrayed", &TCheckBox::allowGrayed, &TCheckBox::setAllowGrayed)
        .table();
    return table;
}

TCheckBox::TCheckBox(TComponent *owner) : TWinControl(owner) { setTabStop(true); }

QWidget *TCheckBox::createWidget()
{
    auto *box = new CheckBoxWidget(*this);
    box->setStyle(sharedStyle<ButtonStyle>());
    box->setAutoFillBackground(true);
    box->setTristate(m_stored.allowGrayed);
    box->setText(m_stored.caption);
    box->setChecked(m_stored.checked);
    // A click or Space: the mark as the box shows it.
    QObject::connect(box, &QCheckBox::toggled, box, [this](bool on) { guarded([&] { m_stored.checked = on; }); });
    return box;
}

QCheckBox *TCheckBox::checkBox() const { return typedWidget<QCheckBox>(); }

void TCheckBox::setCaption(const QString &caption)
{
    m_stored.caption = caption;
    if (QCheckBox *box = checkBox())
        box->setText(caption);
}

void TCheckBox::setChecked(bool checked)
{
    m_stored.checked = checked;
    if (QCheckBox *box = checkBox())
        box->setChecked(checked);
}

void TCheckBox::setAllowGrayed(bool allow)
{
    m_stored.allowGrayed = allow;
    if (QCheckBox *box = checkBox())
        box->setTristate(allow);
}
