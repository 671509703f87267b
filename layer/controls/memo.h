// The multi-line edit. Its lines are its text document's, the one place they live: the user
// edits them in place, and the getters read them there.
#pragma once

#include "control.h"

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
    QPlainTextEdit *textEdit() const;

protected:
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }
};
