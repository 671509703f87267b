// The multi-line edit. Its lines are its text document's, the one place they live: the user
// edits them in place, and the getter reads them there, one line a paragraph. The lines read
// back as they were set: a character of a line that the document would take for the end of
// a paragraph (a carriage return, a line feed, a paragraph or line separator) is kept in
// the document as a picture of it, marked as standing in for it; an empty list is an empty
// document, and a last line that is empty ends in a line break of its own, which reading
// does not count as one more line.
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
    TScrollStyle scrollBars() const { return m_stored.scrollBars; }
    void setScrollBars(TScrollStyle style);
    bool wordWrap() const { return m_stored.wordWrap; }
    void setWordWrap(bool wrap);
    bool wantTabs() const { return m_stored.wantTabs; }
    void setWantTabs(bool v);
    bool readOnly() const { return m_stored.readOnly; }
    void setReadOnly(bool readOnly);
    QPlainTextEdit *textEdit() const;

protected:
    // A plain text edit fills the area behind its text from the palette's Base role, not from
    // Window, so the colour of this control has to go to Base for it to show behind the lines.
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }

private:
    // Beside the lines, which the document holds.
    struct Stored {
        TScrollStyle scrollBars = TScrollStyle::ssNone;
        bool wordWrap = true;
        bool wantTabs = false;
        bool readOnly = false;
    };
    Stored m_stored;
};
