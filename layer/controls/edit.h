// The single-line edit.
#pragma once

#include "../control.h"

class QLineEdit;

class TEdit : public TWinControl {
    LAYER_CLASS(TEdit)
public:
    explicit TEdit(TComponent *owner);

    QString text() const;
    void setText(const QString &text);
    void setMaxLength(int length);
    void setReadOnly(bool readOnly);
    void setAutoSize(bool v) { m_autoSize = v; }
    QLineEdit *lineEdit() const { return m_edit; }
    void Loaded() override;

protected:
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }

private:
    QLineEdit *m_edit;
    bool m_autoSize = true;
};
