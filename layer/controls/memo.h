// The multi-line edit.
#pragma once

#include "../control.h"

class QPlainTextEdit;

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TWinControl {
    LAYER_CLASS(TMemo, TWinControl)
public:
    explicit TMemo(TComponent *owner);

    QStringList lines() const;
    void setLines(const QStringList &lines);
    TScrollStyle scrollBars() const;
    void setScrollBars(TScrollStyle style);
    bool wordWrap() const;
    void setWordWrap(bool wrap);
    bool wantTabs() const;
    void setWantTabs(bool v);
    bool readOnly() const;
    void setReadOnly(bool readOnly);
    QPlainTextEdit *textEdit() const { return m_edit; }

protected:
    // A plain text edit fills the area behind its text from the palette's Base role, not from
    // Window, so the colour of this control has to go to Base for it to show behind the lines.
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }

private:
    QPlainTextEdit *m_edit;
};
