#include "field_look.h"

#include "colors.h"
#include "desktop_colors.h"
#include "guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QWidget>

void setInactiveSelection(QPalette &p, InactiveSelection look)
{
    switch (look) {
    case InactiveSelection::Hidden:
        p.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::Text));
        break;
    case InactiveSelection::FaceColour:
        // Under high contrast the face is the field's own colour, or near it: the scheme's
        // inactive selection is made to stand out from the field.
        if (const QPalette *scheme = DesktopColors::highContrast()) {
            p.setColor(QPalette::Inactive, QPalette::Highlight, scheme->color(QPalette::Inactive, QPalette::Highlight));
            p.setColor(QPalette::Inactive, QPalette::HighlightedText, scheme->color(QPalette::Inactive, QPalette::HighlightedText));
            break;
        }
        p.setColor(QPalette::Inactive, QPalette::Highlight, toQColor(TColor::clBtnFace));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, toQColor(TColor::clBtnText));
        break;
    }
}

void hideInactiveSelection(QWidget *field)
{
    QPalette p = field->palette();
    setInactiveSelection(p, InactiveSelection::Hidden);
    field->setPalette(p);
}

void keepInactiveSelectionHidden(QWidget *field, const QEvent *event)
{
    if (event->type() != QEvent::PaletteChange)
        return;
    const QPalette &p = field->palette();
    if (p.color(QPalette::Inactive, QPalette::Highlight) != Qt::transparent ||
        p.color(QPalette::Inactive, QPalette::HighlightedText) != p.color(QPalette::Active, QPalette::Text))
        hideInactiveSelection(field);
}

namespace {
class ActivationFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::WindowActivate && e->type() != QEvent::WindowDeactivate)
            return false;
        // Taken, the event neither redraws the field nor reaches its parts (the viewport,
        // the scroll bars), which take their palette from it.
        return guarded(false, [&] { return !looksActive(static_cast<QWidget *>(watched)); });
    }

private:
    static bool looksActive(const QWidget *field)
    {
        const QWidget *focus = QApplication::focusWidget();
        if (focus && (focus == field || field->isAncestorOf(focus)))
            return true;
        if (const auto *line = qobject_cast<const QLineEdit *>(field))
            return line->hasSelectedText();
        if (const auto *text = qobject_cast<const QPlainTextEdit *>(field))
            return text->textCursor().hasSelection();
        // The tree draws its nodes in the inactive colours while it has no focus.
        return !qobject_cast<const QAbstractItemView *>(field);
    }
};
} // namespace

void redrawOnActivationOnlyWhenSeen(QWidget *field) { field->installEventFilter(new ActivationFilter(field)); }
