// The slider: a thumb on a channel with tick marks, moving over a range of positions.
//
// It is laid out and keyed as the system's trackbar: the channel inset from both ends, the
// thumb ThumbLength pixels across the channel and (ThumbLength / 2) | 1 along it, short ticks
// beside the thumb (longer at both ends), no selection band. Left and Up step down by
// LineSize, Right and Down step up; Page Up steps down by PageSize, Page Down up; Home and End
// go to the ends. The mouse wheel turns the same way as the arrow keys.
#pragma once

#include "control.h"

class QSlider;
class TrackBarWidget;

enum class TTickMark { tmBottomRight, tmTopLeft, tmBoth };
// Ticks at every Frequency positions, or none.
enum class TTickStyle { tsNone, tsAuto };

class TTrackBar : public TWinControl {
    LAYER_CLASS(TTrackBar, TWinControl)
public:
    explicit TTrackBar(TComponent *owner);

    // The range may be given either way round; the slider runs from the lower to the higher.
    // Out of loading the position follows a limit set past it.
    int min() const { return m_stored.min; }
    void setMin(int v);
    int max() const { return m_stored.max; }
    void setMax(int v);
    int position() const { return m_stored.position; }
    // Clamped to the range once loaded.
    void setPosition(int v);
    int frequency() const { return m_stored.frequency; }
    void setFrequency(int v);
    int lineSize() const { return m_stored.lineSize; }
    void setLineSize(int v);
    int pageSize() const { return m_stored.pageSize; }
    void setPageSize(int v);
    void setThumbLength(int v);
    int thumbLength() const { return m_stored.thumbLength; }
    TTickMark tickMarks() const { return m_stored.tickMarks; }
    void setTickMarks(TTickMark v);
    TTickStyle tickStyle() const { return m_stored.tickStyle; }
    void setTickStyle(TTickStyle v);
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
    // Give the slider what the control stores: when the widget is made, and at each change.
    void applyRange(QSlider &slider) const;
    void applySteps(QSlider &slider) const;
    void applyTicks(QSlider &slider) const;
    void applyThumb(QSlider &slider) const;
    // Stores a value, then shows it through `apply` if the slider is there.
    template <class T>
    void update(T Stored::*field, T v, void (TTrackBar::*apply)(QSlider &) const)
    {
        m_stored.*field = v;
        if (QSlider *slider = this->slider())
            (this->*apply)(*slider);
    }
    // Out of loading, a limit set past the position takes the position with it.
    void setLimit(int Stored::*limit, int v);

    Stored m_stored;
};
