// Captioned frames: the group box, which holds controls, and the radio group, which holds
// only its own items. A frame is never a tab stop, but the program (or the arrow keys of a
// neighbour) can give it the focus; it then shows no focus mark and passes the arrow keys on
// through the controls of its parent (focus_walk.h).
#pragma once

#include "../control.h"

class QGroupBox;
class FrameWidget;

class TGroupBox : public TWinControl {
    LAYER_CLASS(TGroupBox)
public:
    explicit TGroupBox(TComponent *owner);
    QString caption() const;
    void setCaption(const QString &caption);
    bool acceptsControl(const TControl &) const override { return true; }
    QGroupBox *groupBox() const;

protected:
    Qt::FocusPolicy naturalFocusPolicy() const override { return Qt::NoFocus; }
    QWidget *createWidget() override;

private:
    FrameWidget *m_box = nullptr; // made when needed
    QString m_caption;
};

// A frame for radio items given as strings; it is not a container for other controls.
class TRadioGroup : public TGroupBox {
    LAYER_CLASS(TRadioGroup)
public:
    explicit TRadioGroup(TComponent *owner) : TGroupBox(owner) {}
    QStringList items() const { return m_items; }
    void setItems(const QStringList &items);
    void setItemIndex(int index) { m_itemIndex = index; }
    void setColumns(int columns) { m_columns = columns; }
    bool acceptsControl(const TControl &) const override { return false; }
    int itemIndex() const;
    void Loaded() override;

protected:
    // Makes the buttons.
    void widgetReady() override;

private:
    // One radio button per item, in columns filled top to bottom.
    void arrangeButtons();

    QStringList m_items;
    std::vector<class QRadioButton *> m_buttons;
    int m_itemIndex = -1;
    int m_columns = 1;
};
