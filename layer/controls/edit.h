// The single-line edit.
#pragma once

#include "../control.h"

class QLineEdit;

class TEdit : public TWinControl {
    LAYER_CLASS(TEdit, TWinControl)
public:
    explicit TEdit(TComponent *owner);

    QString text() const;
    void setText(const QString &text);
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool v) { m_autoSize = v; }
    QLineEdit *lineEdit() const;
    void loaded() override;

protected:
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }
    QWidget *createWidget() override;
    void widgetReady() override { measureBounds(); }
    void measureBounds() override;

private:
    QLineEdit *m_edit = nullptr; // made when needed
    QString m_text;
    int m_maxLength = 0;
    bool m_readOnly = false;
    bool m_autoSize = true;
};
