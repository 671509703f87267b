// Accessible interfaces for the layer's own widgets, which Qt knows nothing of. Each control
// file has a maker for its widget class (a class with Q_OBJECT, so that Qt asks by its name
// before it falls back to a plain widget's interface), registered at the layer's set-up.
#pragma once

#include <QString>

#include <functional>

class QAccessibleInterface;
class QObject;

namespace Accessibility {
using Maker = std::function<QAccessibleInterface *(QObject *object)>;

// Registers the maker for widgets of the class named `className`; only the first call for a
// class counts.
void add(const char *className, Maker make);
// Installs the layer's factory with Qt; safe to call more than once.
void install();
}
