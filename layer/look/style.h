// The style every control is drawn in: Qt's "Windows" style, and the shared tweaks of it that
// some kinds of control take.
#pragma once

#include <QCoreApplication>

class QStyle;

// Qt's "Windows" style, which every control is drawn in.
QStyle *createWindowsStyle();
// The one instance of a style that tweaks the Windows style for one kind of control. It is a
// child of the application object, found again among its children, and goes with it: nothing
// keeps a pointer to it that would outlive it, and the next application object makes its own.
template <class Style>
Style *sharedStyle()
{
    QCoreApplication *application = QCoreApplication::instance();
    for (QObject *child : application->children())
        if (auto *style = dynamic_cast<Style *>(child))
            return style;
    auto *style = new Style;
    style->setParent(application);
    return style;
}
