#include "track_bar.h"

#include "desktop_colors.h"
#include "guard.h"
#include "style.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QSlider>
#include <QStyleOptionSlider>

#include <algorithm>
#include <climits>

class TrackBarWidget : public QSlider {
public:
    explicit TrackBarWidget(TTrackBar &owner) : QSlider(Qt::Horizontal), m_owner(owner)
    {
        // The wheel follows the keys: turning it up steps down, as Up does.
        setInvertedControls(true);
    }
    // At most as long as a widget can be high, so that the thumb's edges stay in int.
    int thumbLength() const { return std::clamp(m_owner.thumbLength(), 1, QWIDGETSIZE_MAX); }
    // The part of the slider that the paint under way covers; the whole slider outside one.
    QRect exposed() const { return m_exposed.isEmpty() ? rect() : m_exposed; }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        // The style that Qt's painting calls is the layer's (TrackBarStyle below).
        guarded([&] {
            m_exposed = e->rect();
            QSlider::paintEvent(e);
            m_exposed = QRect();
        });
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        guarded([&] { keyPress(e); });
    }

private:
    void keyPress(QKeyEvent *e)
    {
        SliderAction action = SliderNoAction;
        switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            action = SliderSingleStepSub;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            action = SliderSingleStepAdd;
            break;
        case Qt::Key_PageUp:
            action = SliderPageStepSub;
            break;
        case Qt::Key_PageDown:
            action = SliderPageStepAdd;
            break;
        case Qt::Key_Home:
            action = SliderToMinimum;
            break;
        case Qt::Key_End:
            action = SliderToMaximum;
            break;
        default:
            QSlider::keyPressEvent(e);
            return;
        }
        triggerAction(action);
        e->accept();
    }

    TTrackBar &m_owner;
    QRect m_exposed;
};

namespace {

// Where the parts of a horizontal slider go. The thumb is ThumbLength pixels across the
// channel and 11 along it, 2 pixels below the top edge; the channel, 4 pixels high, runs
// through the thumb's middle and is inset 8 pixels from both ends so that the thumb stays
// inside the control at either end; each tick stands under the thumb's centre line at its
// position.
struct TrackBarGeometry {
    QRect channel;
    QRect thumb;
    int ticksLeft, ticksRight; // where the first and the last tick stand

    TrackBarGeometry(const QStyleOptionSlider &o, int thumbLength)
    {
        constexpr int inset = 8, thumbWidth = 11, channelHeight = 4, top = 2;
        const QRect r = o.rect;
        const int above = (o.tickPosition & QSlider::TicksAbove) ? 8 : 0;
        const int thumbTop = r.top() + top + above;
        channel = QRect(r.left() + inset, thumbTop + (thumbLength - channelHeight) / 2,
                        std::max(thumbWidth, r.width() - 2 * inset), channelHeight);
        const int travel = channel.width() - thumbWidth;
        thumb = QRect(channel.left() + thumbOffset(o, travel), thumbTop, thumbWidth, thumbLength);
        ticksLeft = channel.left() + thumbWidth / 2;
        ticksRight = channel.left() + travel + thumbWidth / 2;
    }

private:
    // Qt's mapping of a position to the thumb's place, which takes the range's ends apart in
    // int: for a range wider than int holds, the same mapping in a wider type.
    static int thumbOffset(const QStyleOptionSlider &o, int travel)
    {
        const qint64 range = qint64(o.maximum) - o.minimum;
        if (range <= INT_MAX)
            return QStyle::sliderPositionFromValue(o.minimum, o.maximum, o.sliderPosition, travel, o.upsideDown);
        const qint64 p = std::clamp<qint64>(o.upsideDown ? qint64(o.maximum) - o.sliderPosition
                                                         : qint64(o.sliderPosition) - o.minimum, 0, range);
        return int(double(p) / (double(range) / std::max(travel, 1)));
    }
};

// a / b rounded up, for a >= 0 and b > 0.
qint64 ceilDiv(qint64 a, qint64 b) { return (a + b - 1) / b; }

class TrackBarStyle : public QProxyStyle {
public:
    // The proxy style takes ownership of the base style it is given.
    TrackBarStyle() : QProxyStyle(createWindowsStyle()) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (const auto *bar = dynamic_cast<const TrackBarWidget *>(widget)) {
            switch (metric) {
            case PM_SliderControlThickness:
                return bar->thumbLength();
            case PM_SliderLength:
                // Must equal thumbWidth in TrackBarGeometry; both give the thumb's extent along
                // the channel.
                return 11;
            default:
                break;
            }
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex *option, SubControl sc,
                         const QWidget *widget) const override
    {
        if (const auto *o = horizontalSlider(cc, option, widget)) {
            const TrackBarGeometry g(*o, thumbLength(widget));
            switch (sc) {
            case SC_SliderHandle:
                return g.thumb;
            case SC_SliderGroove:
                // Qt maps mouse places to positions over the groove less the thumb's width;
                // the full height makes a click anywhere beside the thumb page towards it.
                return QRect(g.channel.left(), o->rect.top(), g.channel.width(), o->rect.height());
            default:
                break;
            }
        }
        return QProxyStyle::subControlRect(cc, option, sc, widget);
    }

    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex *option, QPainter *p,
                            const QWidget *widget) const override
    {
        guarded([&] { drawSlider(cc, option, p, widget); });
    }

private:
    void drawSlider(ComplexControl cc, const QStyleOptionComplex *option, QPainter *p, const QWidget *widget) const
    {
        const auto *o = horizontalSlider(cc, option, widget);
        if (!o) {
            QProxyStyle::drawComplexControl(cc, option, p, widget);
            return;
        }
        const TrackBarGeometry g(*o, thumbLength(widget));
        if (o->subControls & SC_SliderGroove)
            drawChannel(*o, g.channel, p);
        if ((o->subControls & SC_SliderTickmarks) && o->tickPosition != QSlider::NoTicks)
            drawTicks(*o, g, static_cast<const TrackBarWidget *>(widget)->exposed(), p);
        // The thumb, pointing towards the ticks: Qt's Windows style.
        QStyleOptionSlider handle = *o;
        handle.subControls = o->subControls & SC_SliderHandle;
        handle.state &= ~State_HasFocus;
        // Under high contrast the thumb is filled in the text colour: its bevel alone, on a face
        // of the channel's colour, is as thin as the channel's own edges.
        if (DesktopColors::highContrast())
            handle.palette.setColor(QPalette::Button, handle.palette.color(QPalette::ButtonText));
        QProxyStyle::drawComplexControl(cc, &handle, p, widget);
        // The focus rectangle goes round the whole control, not just the thumb's strip.
        if (o->state & State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(*o);
            focus.rect = o->rect;
            proxy()->drawPrimitive(PE_FrameFocusRect, &focus, p, widget);
        }
    }

    static const QStyleOptionSlider *horizontalSlider(ComplexControl cc, const QStyleOptionComplex *option,
                                                      const QWidget *widget)
    {
        // A result other than null also vouches for the widget's type, which thumbLength() below
        // relies on.
        if (cc != CC_Slider || !dynamic_cast<const TrackBarWidget *>(widget))
            return nullptr;
        // The cast gives null for a missing option or one of another kind, which the next line
        // passes on.
        const auto *o = qstyleoption_cast<const QStyleOptionSlider *>(option);
        return o && o->orientation == Qt::Horizontal ? o : nullptr;
    }
    // Call it only after horizontalSlider() has returned an option: the cast is unchecked.
    static int thumbLength(const QWidget *widget) { return static_cast<const TrackBarWidget *>(widget)->thumbLength(); }

    // A sunken edge two pixels deep on each side (qDrawWinPanel leaves out the inner one
    // below 5 pixels).
    static void drawChannel(const QStyleOptionSlider &o, const QRect &r, QPainter *p)
    {
        p->save();
        const QPalette &pal = o.palette;
        auto corner = [p, &r](int inset, const QColor &topLeft, const QColor &bottomRight) {
            // QRect's bottom and right are the last pixels inside, so in a channel 4 high, inset 0
            // draws rows 0 and 3 and inset 1 rows 1 and 2: the two rings fill it. The top and left
            // lines stop a pixel short, leaving the shared corners to the second colour.
            const QRect e = r.adjusted(inset, inset, -inset, -inset);
            p->setPen(topLeft);
            p->drawLine(e.left(), e.bottom() - 1, e.left(), e.top());
            p->drawLine(e.left(), e.top(), e.right() - 1, e.top());
            p->setPen(bottomRight);
            p->drawLine(e.left(), e.bottom(), e.right(), e.bottom());
            p->drawLine(e.right(), e.bottom(), e.right(), e.top());
        };
        corner(0, pal.color(QPalette::Dark), pal.color(QPalette::Light));
        corner(1, pal.color(QPalette::Shadow), pal.color(QPalette::Midlight));
        p->restore();
    }

    // A tick at every Frequency positions, but at most one in each pixel column, and only in
    // the columns that the paint covers: a paint costs what its pixels do, whatever the range.
    static void drawTicks(const QStyleOptionSlider &o, const TrackBarGeometry &g, const QRect &exposed, QPainter *p)
    {
        p->save();
        p->setPen(o.palette.color(QPalette::Shadow));
        auto tick = [&](int x, int length) {
            if (o.tickPosition & QSlider::TicksBelow) {
                const int y = g.thumb.bottom() + 2;
                p->drawLine(x, y, x, y + length - 1);
            }
            if (o.tickPosition & QSlider::TicksAbove) {
                const int y = g.thumb.top() - 2;
                p->drawLine(x, y, x, y - length + 1);
            }
        };
        // Positions as offsets from the minimum, in a type that holds the widest range of int.
        // The tick of offset d stands in column span * d / range from the first tick.
        const qint64 range = std::max<qint64>(1, qint64(o.maximum) - o.minimum);
        const qint64 interval = std::max(1, o.tickInterval);
        const qint64 span = g.ticksRight - g.ticksLeft;
        const int first = std::max(g.ticksLeft, exposed.left()), last = std::min(g.ticksRight, exposed.right());
        if (span > 0 && first <= last) {
            // The first tick in a covered column, then the first one in a column to its right.
            qint64 d = std::max(interval, ceilDiv(ceilDiv((first - g.ticksLeft) * range, span), interval) * interval);
            while (d < range) {
                const qint64 column = span * d / range;
                if (g.ticksLeft + column > last)
                    break;
                tick(g.ticksLeft + int(column), 3);
                d = std::max(d + interval, ceilDiv(ceilDiv((column + 1) * range, span), interval) * interval);
            }
        }
        // The ends a little longer, so the range reads at a glance.
        tick(g.ticksLeft, 5);
        tick(g.ticksRight, 5);
        p->restore();
    }
};

} // namespace

const PropertyTable &TTrackBar::classProperties()
{
    static const PropertyTable table = Properties<TTrackBar>()
        .integer("Min", &TTrackBar::min, &TTrackBar::setMin)
        .integer("Max", &TTrackBar::max, &TTrackBar::setMax)
        .integer("Position", &TTrackBar::position, &TTrackBar::setPosition)
        .integer("Frequency", &TTrackBar::frequency, &TTrackBar::setFrequency)
        .integer("LineSize", &TTrackBar::lineSize, &TTrackBar::setLineSize)
        .integer("PageSize", &TTrackBar::pageSize, &TTrackBar::setPageSize)
        .integer("ThumbLength", &TTrackBar::thumbLength, &TTrackBar::setThumbLength)
        .identifier<TTickMark>("TickMarks", &TTrackBar::tickMarks, &TTrackBar::setTickMarks,
                               {{"tmBottomRight", TTickMark::tmBottomRight}, {"tmTopLeft", TTickMark::tmTopLeft},
                                {"tmBoth", TTickMark::tmBoth}})
        .identifier<TTickStyle>("TickStyle", &TTrackBar::tickStyle, &TTrackBar::setTickStyle,
                                {{"tsNone", TTickStyle::tsNone}, {"tsAuto", TTickStyle::tsAuto}})
        .table();
    return table;
}

TTrackBar::TTrackBar(TComponent *owner) : TWinControl(owner) { setTabStop(true); }

QWidget *TTrackBar::createWidget()
{
    auto *slider = new TrackBarWidget(*this);
    slider->setStyle(sharedStyle<TrackBarStyle>());
    applyRange(*slider);
    applySteps(*slider);
    applyTicks(*slider);
    slider->setValue(m_stored.position);
    // The thumb moved by the mouse, a key or the wheel: the position from then on.
    QObject::connect(slider, &QSlider::valueChanged, slider, [this](int v) { guarded([&] { m_stored.position = v; }); });
    return slider;
}

void TTrackBar::applyRange(QSlider &slider) const
{
    const Range range = Range::between(m_stored.min, m_stored.max);
    slider.setRange(range.low, range.high);
}

void TTrackBar::applySteps(QSlider &slider) const
{
    // Qt takes a step's magnitude, which the least int has none of.
    slider.setSingleStep(std::max(m_stored.lineSize, -INT_MAX));
    slider.setPageStep(std::max(m_stored.pageSize, -INT_MAX));
}

void TTrackBar::applyTicks(QSlider &slider) const
{
    slider.setTickInterval(std::max(1, m_stored.frequency));
    QSlider::TickPosition ticks = QSlider::NoTicks;
    if (m_stored.tickStyle != TTickStyle::tsNone) {
        switch (m_stored.tickMarks) {
        case TTickMark::tmBottomRight:
            ticks = QSlider::TicksBelow;
            break;
        case TTickMark::tmTopLeft:
            ticks = QSlider::TicksAbove;
            break;
        case TTickMark::tmBoth:
            ticks = QSlider::TicksBothSides;
            break;
        }
    }
    slider.setTickPosition(ticks);
}

void TTrackBar::setLimit(int Stored::*limit, int v)
{
    m_stored.*limit = v;
    if (!isLoading())
        m_stored.position = Range::between(m_stored.min, m_stored.max).clamp(m_stored.position);
    if (QSlider *slider = this->slider())
        applyRange(*slider);
}

void TTrackBar::setMin(int v) { setLimit(&Stored::min, v); }
void TTrackBar::setMax(int v) { setLimit(&Stored::max, v); }
void TTrackBar::setLineSize(int v) { update(&Stored::lineSize, v, &TTrackBar::applySteps); }
void TTrackBar::setPageSize(int v) { update(&Stored::pageSize, v, &TTrackBar::applySteps); }
void TTrackBar::setFrequency(int v) { update(&Stored::frequency, v, &TTrackBar::applyTicks); }
void TTrackBar::setTickMarks(TTickMark v) { update(&Stored::tickMarks, v, &TTrackBar::applyTicks); }
void TTrackBar::setTickStyle(TTickStyle v) { update(&Stored::tickStyle, v, &TTrackBar::applyTicks); }
void TTrackBar::setThumbLength(int v) { update(&Stored::thumbLength, v, &TTrackBar::applyThumb); }

void TTrackBar::applyThumb(QSlider &slider) const
{
    // The style measures the thumb from the control on every layout and paint.
    slider.updateGeometry();
    slider.update();
}

QSlider *TTrackBar::slider() const { return typedWidget<TrackBarWidget>(); }

void TTrackBar::setPosition(int v)
{
    m_stored.position = isLoading() ? v : Range::between(m_stored.min, m_stored.max).clamp(v);
    if (QSlider *slider = this->slider())
        slider->setValue(m_stored.position);
}

void TTrackBar::loaded()
{
    // Limited before the base class's loaded(), so that whatever runs there finds a position
    // within the final range.
    m_stored.position = Range::between(m_stored.min, m_stored.max).clamp(m_stored.position);
    TWinControl::loaded();
}
