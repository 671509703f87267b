// Static text drawn on its parent's surface, sized to its caption.
#pragma once

#include "control.h"

class QLabel;

class TLabel : public TGraphicControl {
    LAYER_CLASS(TLabel, TGraphicControl)
public:
    explicit TLabel(TComponent *owner) : TGraphicControl(owner) {}
    ~TLabel() override;

    QString caption() const { return m_stored.caption; }
    void setCaption(const QString &caption);
    bool autoSize() const { return m_stored.autoSize; }
    void setAutoSize(bool v);
    bool transparent() const { return m_stored.transparent; }
    void setTransparent(bool v);
    // The control that the label names; a screen reader reads the caption as its name.
    TWinControl *focusControl() const { return m_stored.focusControl; }
    void setFocusControl(TWinControl *control);
    // Sizes the label to its caption in its font, keeping the left edge: when its widget is
    // made, and when the caption, the font or AutoSize change; until then it keeps its stored
    // size. Docked, it keeps the width its parent gives it.
    void adjustBounds();
    // With AutoSize, the size set gives way to the caption's.
    void setBounds(const QRect &bounds) override;
    // The label, or null while the control has no widget yet.
    QLabel *label() const;

protected:
    void notification(TComponent *component, TOperation operation) override;
    QWidget *createWidget() override;
    void adjustToFont() override { adjustBounds(); }
    // Names the focus control once the widget is the label's own: making that control's widget
    // may fail, and the label's must not be lost then.
    void applyToWidget() override;

private:
    // Gives the focus control the caption as its accessible name.
    void nameFocusControl();

    struct Stored {
        QString caption;
        bool autoSize = true;
        bool transparent = false;
        TWinControl *focusControl = nullptr;
    };
    Stored m_stored;
};
