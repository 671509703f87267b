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

    // The range, steps and ticks apply when the widget is made.
    int min() const { return m_stored.min; }
    void setMin(int v) { m_stored.min = v; }
    int max() const { return m_stored.max; }
    void setMax(int v) { m_stored.max = v; }
    int position() const;
    // Clamped to the range once loaded.
    void setPosition(int v);
    int frequency() const { return m_stored.frequency; }
    void setFrequency(int v) { m_stored.frequency = v; }
    int lineSize() const { return m_stored.lineSize; }
    void setLineSize(int v) { m_stored.lineSize = v; }
    int pageSize() const { return m_stored.pageSize; }
    void setPageSize(int v) { m_stored.pageSize = v; }
    void setThumbLength(int v) { m_stored.thumbLength = v; }
    int thumbLength() const { return m_stored.thumbLength; }
    TTickMark tickMarks() const { return m_stored.tickMarks; }
    void setTickMarks(TTickMark v) { m_stored.tickMarks = v; }
    TTickStyle tickStyle() const { return m_stored.tickStyle; }
    void setTickStyle(TTickStyle v) { m_stored.tickStyle = v; }
    // The slider, or null while the control has no widget yet.
    QSlider *slider() const;
    void loaded() override;

protected:
    QWidget *createWidget() override;

private:
    struct Stored {
        int min = 0, max = 10, position = 0, frequency = 1, lineSize = 1, pageSize = 2, thumbLength = 20;
        TTickMark tickMarks = TTickMark::tmBottomRight;
        TTickStyle tickStyle = TTickStyle::tsAuto;
    };
    Stored m_stored;
    TrackBarWidget *m_slider = nullptr;
};
