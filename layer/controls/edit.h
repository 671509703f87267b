// Text fields: the single-line edit and the multi-line memo.
#pragma once

#include "../control.h"

class QLineEdit;
class QPlainTextEdit;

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

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TWinControl {
    LAYER_CLASS(TMemo)
public:
    explicit TMemo(TComponent *owner);

    QStringList lines() const;
    void setLines(const QStringList &lines);
    void setScrollBars(TScrollStyle style);
    void setWordWrap(bool wrap);
    void setWantTabs(bool v);
    void setReadOnly(bool readOnly);
    QPlainTextEdit *textEdit() const { return m_edit; }

protected:
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }

private:
    QPlainTextEdit *m_edit;
};
