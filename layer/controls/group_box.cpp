#include "group_box.h"

#include "focus_walk.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QRadioButton>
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
        QStylePainter painter(this);
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        option.state &= ~QStyle::State_HasFocus;
        painter.drawComplexControl(QStyle::CC_GroupBox, option);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (!walkFocusByArrow(m_owner, *e))
            QGroupBox::keyPressEvent(e);
    }

private:
    TGroupBox &m_owner;
};

const PropertyTable &TGroupBox::classProperties()
{
    static const PropertyTable table = Properties<TGroupBox>(TWinControl::classProperties())
        .string("Caption", &TGroupBox::setCaption)
        .table();
    return table;
}

TGroupBox::TGroupBox(TComponent *owner) : TWinControl(owner) { makeWidgetWhenNeeded(); }

QWidget *TGroupBox::createWidget()
{
    m_box = new FrameWidget(*this);
    m_box->setTitle(m_caption);
    return m_box;
}

QGroupBox *TGroupBox::groupBox() const
{
    (void)widget();
    return m_box;
}

QString TGroupBox::caption() const { return m_caption; }

void TGroupBox::setCaption(const QString &caption)
{
    m_caption = caption;
    if (m_box)
        m_box->setTitle(caption);
}

const PropertyTable &TRadioGroup::classProperties()
{
    static const PropertyTable table = Properties<TRadioGroup>(TGroupBox::classProperties())
        .strings("Items", &TRadioGroup::setItems)
        .integer("ItemIndex", &TRadioGroup::setItemIndex)
        .integer("Columns", &TRadioGroup::setColumns)
        .table();
    return table;
}

void TRadioGroup::setItems(const QStringList &items) { m_items = items; }

int TRadioGroup::itemIndex() const
{
    if (!hasWidget() && isLoading())
        return m_itemIndex;
    (void)widget();
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isChecked())
            return int(i);
    return -1;
}

void TRadioGroup::Loaded()
{
    TGroupBox::Loaded();
    if (!widgetPutOff())
        widgetReady();
}

void TRadioGroup::widgetReady()
{
    for (QRadioButton *b : m_buttons)
        delete b;
    m_buttons.clear();
    for (const QString &item : m_items) {
        auto *b = new QRadioButton(item, groupBox());
        b->setAutoExclusive(true);
        m_buttons.push_back(b);
    }
    if (m_itemIndex >= 0 && m_itemIndex < int(m_buttons.size()))
        m_buttons[std::size_t(m_itemIndex)]->setChecked(true);
    arrangeButtons();
}

void TRadioGroup::arrangeButtons()
{
    if (m_buttons.empty())
        return;
    const int columns = std::max(1, m_columns);
    const int rows = int((m_buttons.size() + std::size_t(columns) - 1) / std::size_t(columns));
    const QFontMetrics m(groupBox()->font());
    const int top = m.height();
    const int rowHeight = std::max(1, (height() - top - 4) / rows);
    const int columnWidth = std::max(1, (width() - 10) / columns);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const int column = int(i) / rows, row = int(i) % rows;
        m_buttons[i]->setGeometry(8 + column * columnWidth, top + row * rowHeight, columnWidth - 2, rowHeight);
        m_buttons[i]->show();
    }
}
