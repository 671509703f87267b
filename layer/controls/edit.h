// The single-line edit.
#pragma once

#include "control.h"

#include <functional>

class QLineEdit;

class TEdit : public TWinControl {
    LAYER_CLASS(TEdit, TWinControl)
public:
    explicit TEdit(TComponent *owner);

    // The field holds no more than MaxLength characters, with or without its widget.
    QString text() const { return m_stored.text; }
    void setText(const QString &text);
    int maxLength() const { return m_stored.maxLength; }
    void setMaxLength(int length);
    bool readOnly() const { return m_stored.readOnly; }
    void setReadOnly(bool readOnly);
    // With AutoSize the height follows the font once the widget is made: the text's height
    // and the sunken border, whatever height is set.
    bool autoSize() const { return m_stored.autoSize; }
    void setAutoSize(bool v);
    void setBounds(const QRect &bounds) override;
    // The field, or null while the control has no widget yet.
    QLineEdit *lineEdit() const;
    // Told after every change of the text, the user's and the program's: the spinner tied to
    // the edit follows it. One at a time; an empty function for none.
    void setTextObserver(std::function<void()> observer) { m_textObserver = std::move(observer); }

protected:
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }
    QWidget *createWidget() override;
    void adjustToFont() override { setBounds(boundsRect()); }

private:
    struct Stored {
        QString text;
        int maxLength = 0; // 0: no limit of the field's own
        bool readOnly = false;
        bool autoSize = true;
    };
    Stored m_stored;
    std::function<void()> m_textObserver;
    void textChanged();
};
