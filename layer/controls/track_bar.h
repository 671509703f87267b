// The slider: a thumb on a channel with tick marks, moving over a range of positions.
#pragma once

#include "../control.h"

class QSlider;

enum class TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum class TTickStyle { tsNone, tsAuto, tsManual };
enum class TTrackBarOrientation { trHorizontal, trVertical };

class TTrackBar : public TWinControl {
    LAYER_CLASS(TTrackBar)
public:
    explicit TTrackBar(TComponent *owner);

    int min() const { return m_min; }
    void setMin(int v) { m_min = v; }
    int max() const { return m_max; }
    void setMax(int v) { m_max = v; }
    int position() const;
    // Clamped to the range once loaded.
    void setPosition(int v);
    void setFrequency(int v) { m_frequency = v; }
    void setLineSize(int v) { m_lineSize = v; }
    void setPageSize(int v) { m_pageSize = v; }
    void setThumbLength(int v) { m_thumbLength = v; }
    int thumbLength() const { return m_thumbLength; }
    void setTickMarks(TTickMark v) { m_tickMarks = v; }
    void setTickStyle(TTickStyle v) { m_tickStyle = v; }
    void setOrientation(TTrackBarOrientation v) { m_orientation = v; }
    QSlider *slider() const { return m_slider; }
    void Loaded() override;

private:
    QSlider *m_slider;
    int m_min = 0, m_max = 10, m_position = 0, m_frequency = 1, m_lineSize = 1, m_pageSize = 2, m_thumbLength = 20;
    TTickMark m_tickMarks = TTickMark::tmBottomRight;
    TTickStyle m_tickStyle = TTickStyle::tsAuto;
    TTrackBarOrientation m_orientation = TTrackBarOrientation::trHorizontal;
};
