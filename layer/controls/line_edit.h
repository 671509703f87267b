// The single-line text field that edits and combo boxes share: what the system's edit
// control does where Qt's line edit differs.
#pragma once

#include <QLineEdit>

// - no length limit of its own and no inner margins;
// - the whole text is selected when the field gets the focus other than by the mouse
//   (Tab, Shift+Tab, or the program moving the focus there), while a click only places the caret;
// - the selection is not shown while the field has no focus (Qt drops it when the focus moves
//   to another control; this hides it as well while the window is inactive);
// - text is laid out without shaping (so without kerning), as in the system's edit, from the
//   field's first show on: a field on a page not yet shown needs no font of its own.
//
// Screen readers get an interface of its own (line_edit.cpp), as Qt's line edit gives them,
// except that the field's text is one run of text attributes, as it is drawn, its characters'
// places are measured once per change, and its edits are made as the user's typing makes them.
class LineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LineEdit(QWidget *parent = nullptr);
    // Gives screen readers the field's interface; once, at the layer's set-up.
    static void registerAccessibility();
    // Where the caret is drawn, in the field's coordinates.
    QRect caretRect() const { return cursorRect(); }
    // Replaces the text from `start` to `end` with `text` as the user would: the range selected
    // and the text typed over it, or Backspace where nothing is typed. The field's own rules hold
    // (read-only, maximum length, validator; a combo box's completion and choice). An edit that
    // the field refuses, or a range outside the text, changes nothing, the selection included.
    void editAsTyped(int start, int end, const QString &text);
    // Moves whenever the text may have moved within the field (a drawing, which scrolls it, a
    // new size, style or font), so that a measure of where it stands is taken again.
    quint64 placeChanges() const { return m_placeChanges; }

protected:
    bool event(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    // Selects the whole text if taking the focus asked for it and it is not done yet.
    void selectAllPending();
    // Lays text out without shaping: the field's text is plain, and a long line (a big
    // paste) is laid out again on every key, which shaping makes twice as slow.
    void skipShaping();

    bool m_selectAllPending = false;
    quint64 m_placeChanges = 0;
};
