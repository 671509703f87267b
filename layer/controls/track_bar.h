// The slider: a thumb on a channel with tick marks, moving over a range of positions.
//
// It is laid out and keyed as the system's trackbar: the channel inset from both ends, the
// thumb ThumbLength pixels across the channel and (ThumbLength / 2) | 1 along it, short ticks
// beside the thumb (longer at both ends), no selection band. Left and Up step down by
// LineSize, Right and Down step up; Page Up steps down by PageSize, Page Down up; Home and End
// go to the ends. The mouse wheel turns the same way as the arrow keys.
#pragma once

#include "../control.h"

class QSlider;
class TrackBarWidget;

enum class TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum class TTickStyle { tsNone, tsAuto, tsManual };

class TTrackBar : public TWinControl {
    LAYER_CLASS(TTrackBar, TWinControl)
public:
    explicit TTrackBar(TComponent *owner);

    int min() const { return m_min; }
    void setMin(int v) { m_min = v; }
    int max() const { return m_max; }
    void setMax(int v) { m_max = v; }
    int position() const;
    // Clamped to the range once loaded.
    void setPosition(int v);
    int frequency() const { return m_frequency; }
    void setFrequency(int v) { m_frequency = v; }
    int lineSize() const { return m_lineSize; }
    void setLineSize(int v) { m_lineSize = v; }
    int pageSize() const { return m_pageSize; }
    void setPageSize(int v) { m_pageSize = v; }
    void setThumbLength(int v) { m_thumbLength = v; }
    int thumbLength() const { return m_thumbLength; }
    TTickMark tickMarks() const { return m_tickMarks; }
    void setTickMarks(TTickMark v) { m_tickMarks = v; }
    TTickStyle tickStyle() const { return m_tickStyle; }
    void setTickStyle(TTickStyle v) { m_tickStyle = v; }
    QSlider *slider() const;
    void loaded() override;

protected:
    QWidget *createWidget() override;
    // Gives the slider the range, steps, ticks and position.
    void widgetReady() override;

private:
    TrackBarWidget *m_slider = nullptr; // made when needed
    int m_min = 0, m_max = 10, m_position = 0, m_frequency = 1, m_lineSize = 1, m_pageSize = 2, m_thumbLength = 20;
    TTickMark m_tickMarks = TTickMark::tmBottomRight;
    TTickStyle m_tickStyle = TTickStyle::tsAuto;
};
