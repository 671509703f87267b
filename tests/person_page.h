// What the person page's tests share: the main form shown on the page "Человек", and keys
// typed the way a keyboard types them (QTest::keyClicks cannot type Cyrillic).
#pragma once

#include "main_form.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace PersonPage {

// The main form, shown and active, switched to the person page by a click on its tab; the
// focus is then on the tab row.
inline MainFormPtr show()
{
    MainFormPtr form = showMainForm();
    QTabBar *bar = form->PageControl1->tabWidget()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    if (form->PageControl1->activePage() != form->TabSheet1 || QApplication::focusWidget() != bar)
        qWarning("the person page did not open with the focus on the tab row");
    return form;
}

// The widget that has the keyboard focus, where keys go.
inline QWidget *focused() { return QApplication::focusWidget(); }

// Types `text` into the focused widget, one key per character; "\b" is Backspace.
inline void type(const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\b') {
            QTest::keyClick(focused(), Qt::Key_Backspace);
            continue;
        }
        const auto key = Qt::Key(c.toUpper().unicode());
        const Qt::KeyboardModifiers shift = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::sendKeyEvent(QTest::Press, focused(), key, QString(c), shift);
        QTest::sendKeyEvent(QTest::Release, focused(), key, QString(c), shift);
    }
}

inline void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(focused(), k, modifiers); }

} // namespace PersonPage
