#include "track_bar.h"

#include <QSlider>

#include <algorithm>

const PropertyTable &TTrackBar::classProperties()
{
    static const PropertyTable table = Properties<TTrackBar>(TWinControl::classProperties())
        .integer("Min", &TTrackBar::setMin)
        .integer("Max", &TTrackBar::setMax)
        .integer("Position", &TTrackBar::setPosition)
        .integer("Frequency", &TTrackBar::setFrequency)
        .integer("LineSize", &TTrackBar::setLineSize)
        .integer("PageSize", &TTrackBar::setPageSize)
        .integer("ThumbLength", &TTrackBar::setThumbLength)
        .identifier<TTickMark>("TickMarks", &TTrackBar::setTickMarks,
                               {{"tmBottomRight", TTickMark::tmBottomRight}, {"tmTopLeft", TTickMark::tmTopLeft},
                                {"tmBoth", TTickMark::tmBoth}})
        .identifier<TTickStyle>("TickStyle", &TTrackBar::setTickStyle,
                                {{"tsNone", TTickStyle::tsNone}, {"tsAuto", TTickStyle::tsAuto}, {"tsManual", TTickStyle::tsManual}})
        .identifier<TTrackBarOrientation>("Orientation", &TTrackBar::setOrientation,
                                          {{"trHorizontal", TTrackBarOrientation::trHorizontal},
                                           {"trVertical", TTrackBarOrientation::trVertical}})
        .table();
    return table;
}

TTrackBar::TTrackBar(TComponent *owner) : TWinControl(owner), m_slider(new QSlider(Qt::Horizontal))
{
    setWidget(m_slider);
    setTabStop(true);
}

int TTrackBar::position() const { return m_slider->value(); }

void TTrackBar::setPosition(int v)
{
    m_position = v;
    if (!isLoading())
        m_slider->setValue(v);
}

void TTrackBar::Loaded()
{
    TWinControl::Loaded();
    m_slider->setOrientation(m_orientation == TTrackBarOrientation::trHorizontal ? Qt::Horizontal : Qt::Vertical);
    m_slider->setRange(std::min(m_min, m_max), std::max(m_min, m_max));
    m_slider->setSingleStep(m_lineSize);
    m_slider->setPageStep(m_pageSize);
    m_slider->setTickInterval(std::max(1, m_frequency));
    QSlider::TickPosition ticks = QSlider::NoTicks;
    if (m_tickStyle != TTickStyle::tsNone) {
        switch (m_tickMarks) {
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
    m_slider->setTickPosition(ticks);
    m_slider->setValue(m_position);
}
