#include "up_down.h"

#include "edit.h"

#include "accessibility.h"
#include "guard.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>

// Two arrow buttons, the upper one stepping up. Holding one repeats the step at a steady
// rate, without acceleration, while the mouse stays over it.
class UpDownWidget : public QWidget {
    Q_OBJECT
public:
    explicit UpDownWidget(TUpDown &owner) : m_owner(owner)
    {
        // A child by a name of its own, so that a test can find the repeat and run it.
        m_repeat.setObjectName(QStringLiteral("repeat"));
        QObject::connect(&m_repeat, &QTimer::timeout, this, [this] {
            guarded([this] {
                m_repeat.setInterval(repeatInterval);
                if (m_pressed != 0 && directionAt(m_mouse) == m_pressed)
                    m_owner.step(m_pressed);
            });
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        guarded([this] {
            QPainter p(this);
            const int half = height() / 2;
            const bool over = directionAt(m_mouse) == m_pressed;
            drawButton(p, QRect(0, 0, width(), half), QStyle::PE_IndicatorArrowUp, m_pressed > 0 && over);
            drawButton(p, QRect(0, half, width(), height() - half), QStyle::PE_IndicatorArrowDown, m_pressed < 0 && over);
        });
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        guarded([&] {
            // The system's spinner hands the focus to its edit and takes none itself.
            if (TEdit *edit = m_owner.associate(); edit && edit->canFocus() && !edit->focused())
                edit->setFocus();
            m_mouse = e->position().toPoint();
            m_pressed = directionAt(m_mouse);
            m_owner.step(m_pressed);
            m_repeat.start(repeatDelay);
            update();
        });
    }
    // While a button is held the widget has the mouse, so it sees every move.
    void mouseMoveEvent(QMouseEvent *e) override
    {
        guarded([&] {
            m_mouse = e->position().toPoint();
            update();
        });
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        guarded([this] {
            m_pressed = 0;
            m_repeat.stop();
            update();
        });
    }

private:
    static constexpr int repeatDelay = 400, repeatInterval = 50, maxArrow = 256;

    // +1 over the upper button, -1 over the lower one, 0 outside.
    int directionAt(const QPoint &p) const
    {
        if (!rect().contains(p))
            return 0;
        return p.y() < height() / 2 ? 1 : -1;
    }
    void drawButton(QPainter &p, const QRect &r, QStyle::PrimitiveElement arrow, bool down)
    {
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.rect = r;
        opt.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &p, this);
        QStyleOption a;
        a.initFrom(this);
        // Qt's style draws the arrow into a picture of its own, as large as the smaller side of
        // its box: the box is kept at most maxArrow across, centred, so that a spinner of any
        // size paints in proportion to what it shows.
        QRect box = r.adjusted(2, 1, -2, -1);
        if (box.width() > maxArrow || box.height() > maxArrow) {
            const QPoint centre = box.center();
            box.setSize(box.size().boundedTo(QSize(maxArrow, maxArrow)));
            box.moveCenter(centre);
        }
        a.rect = box.translated(down ? 1 : 0, down ? 1 : 0);
        style()->drawPrimitive(arrow, &a, &p, this);
    }

    TUpDown &m_owner;
    QTimer m_repeat{this};
    // The direction being held, +1 or -1, and 0 between presses.
    int m_pressed = 0;
    QPoint m_mouse;

    friend class UpDownAccessible;
};

// A spin button to a screen reader: its value and range, named like its edit (by the edit's
// label), with actions to step up and down.
class UpDownAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit UpDownAccessible(UpDownWidget *w) : QAccessibleWidget(w, QAccessible::SpinBox) {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (TEdit *edit = owner().associate(); edit && edit->widget())
                return edit->widget()->accessibleName();
        if (t == QAccessible::Value)
            return QString::number(owner().position());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = false;
        return s;
    }
    QVariant currentValue() const override { return owner().position(); }
    void setCurrentValue(const QVariant &value) override
    {
        guarded([&] { owner().setPosition(value.toInt()); });
    }
    QVariant maximumValue() const override { return std::max(owner().min(), owner().max()); }
    QVariant minimumValue() const override { return std::min(owner().min(), owner().max()); }
    QVariant minimumStepSize() const override { return owner().increment(); }

    QStringList actionNames() const override
    {
        return {increaseAction(), decreaseAction()};
    }
    void doAction(const QString &name) override
    {
        guarded([&] {
            if (name == increaseAction())
                owner().step(1);
            else if (name == decreaseAction())
                owner().step(-1);
        });
    }

private:
    // The cast holds because the constructor accepts nothing but an UpDownWidget.
    TUpDown &owner() const { return static_cast<UpDownWidget *>(widget())->m_owner; }
};

namespace {
// Up and Down in the tied edit step the spinner.
class ArrowKeys : public QObject {
public:
    ArrowKeys(TUpDown &owner, QObject *parent) : QObject(parent), m_owner(owner) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key != Qt::Key_Up && key != Qt::Key_Down)
            return false;
        guarded([&] { m_owner.step(key == Qt::Key_Up ? 1 : -1); });
        return true;
    }

private:
    TUpDown &m_owner;
};
} // namespace

const PropertyTable &TUpDown::classProperties()
{
    static const PropertyTable table = Properties<TUpDown>()
        .integer("Min", &TUpDown::min, &TUpDown::setMin)
        .integer("Max", &TUpDown::max, &TUpDown::setMax)
        .integer("Position", &TUpDown::position, &TUpDown::setPosition)
        .integer("Increment", &TUpDown::increment, &TUpDown::setIncrement)
        .boolean("Wrap", &TUpDown::wrap, &TUpDown::setWrap)
        .boolean("Thousands", &TUpDown::thousands, &TUpDown::setThousands)
        .reference("Associate", &TUpDown::associate, &TUpDown::setAssociate)
        .table();
    return table;
}

void TUpDown::registerAccessibility()
{
    Accessibility::add("UpDownWidget", [](QObject *o) -> QAccessibleInterface * {
        return new UpDownAccessible(static_cast<UpDownWidget *>(o));
    });
}

TUpDown::TUpDown(TComponent *owner) : TWinControl(owner) {}

QWidget *TUpDown::createWidget() { return new UpDownWidget(*this); }

void TUpDown::applyToWidget()
{
    TWinControl::applyToWidget();
    filterAssociateKeys();
}

TUpDown::~TUpDown() { watchAssociate(false); }

void TUpDown::setPosition(int v)
{
    m_stored.position = v;
    showPosition();
}

void TUpDown::setMin(int v)
{
    m_stored.min = v;
    showPosition();
}

void TUpDown::setMax(int v)
{
    m_stored.max = v;
    showPosition();
}

void TUpDown::setThousands(bool v)
{
    m_stored.thousands = v;
    showPosition();
}

void TUpDown::showPosition()
{
    if (isLoading())
        return; // clamped and written once loaded
    m_stored.position = Range::between(m_stored.min, m_stored.max).clamp(m_stored.position);
    writeAssociate();
}

void TUpDown::watchAssociate(bool watch)
{
    TEdit *edit = m_stored.associate;
    if (!edit)
        return;
    if (!watch) {
        if (m_keyFilter && edit->hasWidget())
            edit->widget()->removeEventFilter(m_keyFilter);
        delete m_keyFilter;
        m_keyFilter = nullptr;
        edit->setTextObserver({});
        return;
    }
    m_keyFilter = new ArrowKeys(*this, nullptr);
    edit->setTextObserver([this] { followAssociate(); });
    filterAssociateKeys();
}

void TUpDown::setAssociate(TEdit *edit)
{
    watchAssociate(false);
    removeFreeNotification(m_stored.associate);
    m_stored.associate = edit;
    if (edit) {
        // The edit may be destroyed first (its owner goes in reverse order of creation).
        freeNotification(edit);
        watchAssociate(true);
        if (!isLoading())
            writeAssociate();
    }
}

void TUpDown::filterAssociateKeys()
{
    // With the spinner's widget: both stand on the same page, which makes them together.
    if (hasWidget() && m_stored.associate && m_keyFilter)
        m_stored.associate->makeWidget()->installEventFilter(m_keyFilter);
}

void TUpDown::notification(TComponent *component, TOperation operation)
{
    TWinControl::notification(component, operation);
    // The edit is gone, and its widget with the filter on it: only forget them.
    if (operation == TOperation::opRemove && component == m_stored.associate) {
        m_stored.associate = nullptr;
        delete m_keyFilter;
        m_keyFilter = nullptr;
    }
}

int TUpDown::positionFromAssociate() const
{
    if (!m_stored.associate)
        return m_stored.position;
    QString text = m_stored.associate->text().trimmed();
    text.remove(QLocale::system().groupSeparator());
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok && Range::between(m_stored.min, m_stored.max).contains(v) ? v : m_stored.position;
}

void TUpDown::followAssociate()
{
    // While loading, the position is the description's, and the edit shows it once loaded.
    if (m_writing || isLoading())
        return;
    if (const int v = positionFromAssociate(); v != m_stored.position) {
        m_stored.position = v;
        positionChanged();
    }
}

void TUpDown::step(int direction)
{
    const Range range = Range::between(m_stored.min, m_stored.max);
    // In a wider type: a step from near either end of int passes it. The position is the
    // edit's number already, or its last one when the edit holds something else.
    const qint64 next = range.clamp(m_stored.position) + qint64(direction) * m_stored.increment;
    if (next > range.high)
        m_stored.position = m_stored.wrap ? range.low : range.high;
    else if (next < range.low)
        m_stored.position = m_stored.wrap ? range.high : range.low;
    else
        m_stored.position = int(next);
    writeAssociate();
}

void TUpDown::positionChanged()
{
    if (hasWidget() && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget(), m_stored.position);
        QAccessible::updateAccessibility(&event);
    }
}

void TUpDown::writeAssociate()
{
    if (!m_stored.associate)
        return;
    const int v = m_stored.position;
    const QString text = m_stored.thousands ? QLocale::system().toString(v) : QString::number(v);
    m_writing = true;
    m_stored.associate->setText(text);
    m_writing = false;
    positionChanged();
}

void TUpDown::loaded()
{
    TWinControl::loaded();
    m_stored.position = Range::between(m_stored.min, m_stored.max).clamp(m_stored.position);
    writeAssociate();
}

#include "up_down.moc"
