// Accessible interfaces for the layer's own widgets, which Qt knows nothing of. Each control
// file has a maker for its widget class (a class with Q_OBJECT, so that Qt asks by its name
// before it falls back to a plain widget's interface), registered at the layer's set-up.
#pragma once

#include <QString>

#include <functional>

class QAccessibleInterface;
class QLabel;
class QObject;
class QWidget;

namespace Accessibility {
using Maker = std::function<QAccessibleInterface *(QObject *object)>;

// Registers the maker for widgets of the class named `className`; only the first call for a
// class counts.
void add(const char *className, Maker make);
// Installs the layer's factory with Qt; safe to call more than once.
void install();
// Makes `label` name `target` to screen readers, or nothing with a null target: Qt's label
// relation ties them (the label's buddy), and the target reads the label's text as its name
// (Qt's views read no relation). The widget that the label named before, if another, has its
// own name again. The one place where the layer names a widget after another.
void setLabel(QLabel &label, QWidget *target);
}
