// The multi-line edit.
#pragma once

#include "../control.h"

class QPlainTextEdit;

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
