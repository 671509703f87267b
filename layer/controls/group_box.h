// Captioned frames: the group box, which holds controls, and the radio group, a frame that
// holds none. A frame is never a tab stop, but the program (or the arrow keys of a
// neighbour) can give it the focus; it then shows no focus mark and passes the arrow keys on
// through the controls of its parent (focus_walk.h).
#pragma once

#include "control.h"

class QGroupBox;
class FrameWidget;

class TGroupBox : public TWinControl {
    LAYER_CLASS(TGroupBox, TWinControl)
public:
    explicit TGroupBox(TComponent *owner) : TWinControl(owner) {}
    QString caption() const { return m_stored.caption; }
    void setCaption(const QString &caption);
    bool acceptsControl(const TControl &) const override { return true; }
    // The frame, or null while the control has no widget yet.
    QGroupBox *groupBox() const;

protected:
    Qt::FocusPolicy naturalFocusPolicy() const override { return Qt::NoFocus; }
    QWidget *createWidget() override;

private:
    struct Stored {
        QString caption;
    };
    Stored m_stored;
};

// A captioned frame that is not a container: controls drawn over it stand beside it, on
// its parent.
class TRadioGroup : public TGroupBox {
    LAYER_CLASS(TRadioGroup, TGroupBox)
public:
    explicit TRadioGroup(TComponent *owner) : TGroupBox(owner) {}
    bool acceptsControl(const TControl &) const override { return false; }
};
