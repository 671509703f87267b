// Static text drawn on its parent's surface, sized to its caption.
#pragma once

#include "../control.h"

class QLabel;

class TLabel : public TGraphicControl {
    LAYER_CLASS(TLabel, TGraphicControl)
public:
    explicit TLabel(TComponent *owner);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool v) { m_autoSize = v; }
    bool transparent() const { return m_transparent; }
    void setTransparent(bool v);
    // The control that the label names; a screen reader reads the caption as its name.
    TWinControl *focusControl() const { return m_focusControl; }
    void setFocusControl(TWinControl *control);
    void loaded() override;
    // Sizes the label to its caption in its font, keeping the left edge.
    void adjustBounds();

protected:
    void notification(TComponent *component, TOperation operation) override;
    QWidget *createWidget() override;
    void widgetReady() override;
    void measureBounds() override { adjustBounds(); }

private:
    // Gives the focus control the caption as its accessible name.
    void nameFocusControl();

    QLabel *m_label = nullptr; // made when needed
    QString m_caption;
    bool m_autoSize = true;
    bool m_transparent = false;
    TWinControl *m_focusControl = nullptr;
};
