#include "focus_mark.h"

#include "desktop_colors.h"
#include "guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusFrame>
#include <QPainter>
#include <QPointer>
#include <QTabBar>
#include <QTimer>

namespace FocusMark {

namespace {

// The ring itself, in the window above every control. A focus frame to Qt, so that screen
// readers pass it by as they pass Qt's own.
class Ring : public QFocusFrame {
public:
    explicit Ring(QWidget *window) : QFocusFrame(window) {}

    void place(const QRect &outer, const QColor &color)
    {
        m_color = color;
        setGeometry(outer);
        const QRect all(QPoint(0, 0), outer.size());
        setMask(QRegion(all).subtracted(QRegion(all.adjusted(Thickness, Thickness, -Thickness, -Thickness))));
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        guarded([&] {
            QPainter p(this);
            p.fillRect(rect(), m_color);
        });
    }
    // The ring follows the control through the tracker, not through the frame's own filter.
    bool eventFilter(QObject *, QEvent *) override { return false; }

private:
    QColor m_color;
};

// Follows the focus while a scheme of high contrast is there: one ring per window that has
// had the focus, shown round its focused control, hidden elsewhere.
class Tracker : public QObject {
public:
    Tracker() : QObject(QCoreApplication::instance())
    {
        s_instance = this;
        connect(qApp, &QApplication::focusChanged, this, [this] { guarded([&] { placeSoon(); }); });
    }
    ~Tracker() override
    {
        if (s_instance == this)
            s_instance = nullptr;
        delete m_ring;
    }
    static Tracker *instance() { return s_instance; }

    void place()
    {
        m_pending = false;
        // While a pop-up has the keyboard (a combo box's list, a menu), the ring stays round
        // the control that opened it.
        QWidget *focus = QApplication::focusWidget();
        if (focus && isPopup(focus->window()))
            return;
        QWidget *control = markedControl(focus);
        if (control != m_control) {
            watch(m_control, false);
            m_control = control;
            watch(m_control, true);
        }
        if (!control || !control->isVisible()) {
            if (m_ring)
                m_ring->hide();
            return;
        }
        QWidget *window = control->window();
        if (!m_ring || m_ring->parentWidget() != window) {
            delete m_ring;
            m_ring = new Ring(window);
        }
        m_ring->place(ringRect(control, window), ringColor(window->palette()));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            guarded([&] { placeSoon(); });
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // After the events of the moment: a window's controls move together as it is resized.
    void placeSoon()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] { guarded([&] { place(); }); });
    }
    // The control and each of its parents up to the window: any of them moving moves it.
    void watch(QWidget *control, bool on)
    {
        for (QWidget *w = control; w; w = w->isWindow() ? nullptr : w->parentWidget())
            on ? w->installEventFilter(this) : w->removeEventFilter(this);
    }

    static inline Tracker *s_instance = nullptr;
    QPointer<QWidget> m_control;
    QPointer<Ring> m_ring;
    bool m_pending = false;
};

} // namespace

bool isPopup(const QWidget *window) { return (window->windowType() & Qt::Popup) == Qt::Popup; }

void follow(bool on)
{
    Tracker *tracker = Tracker::instance();
    if (!on) {
        delete tracker;
        return;
    }
    if (!tracker)
        tracker = new Tracker;
    tracker->place();
}

QWidget *markedControl(QWidget *focus)
{
    if (!focus || focus->isWindow() || isPopup(focus->window()))
        return nullptr;
    QWidget *control = focus;
    // Up from a part to the control it belongs to; the row of tabs is a control of its own.
    while (!qobject_cast<QTabBar *>(control)) {
        QWidget *parent = control->parentWidget();
        if (!parent || parent->isWindow())
            break;
        const auto *area = qobject_cast<QAbstractScrollArea *>(parent);
        if (!(area && area->viewport() == control) && !qobject_cast<QComboBox *>(parent) &&
            !qobject_cast<QAbstractSpinBox *>(parent) && parent->focusProxy() != control)
            break;
        control = parent;
    }
    return control;
}

QRect ringRect(const QWidget *control, const QWidget *window)
{
    const int out = Gap + Thickness;
    const QRect around = QRect(control->mapTo(window, QPoint(0, 0)), control->size()).adjusted(-out, -out, out, out);
    return around.intersected(window->rect());
}

QColor ringColor(const QPalette &palette)
{
    QColor color = palette.color(QPalette::Active, QPalette::Highlight);
    for (auto background : {QPalette::Window, QPalette::Base})
        color = DesktopColors::standingOut(color, palette.color(QPalette::Active, background), 3.0);
    return color;
}

} // namespace FocusMark
