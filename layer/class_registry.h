// The classes that descriptions may name, registered explicitly at start-up.
#pragma once

#include <QString>

#include <functional>

class TComponent;

namespace ClassRegistry {
using Factory = std::function<TComponent *(TComponent *owner)>;

void add(const char *className, Factory create);
template <class T>
void add()
{
    add(T::staticClassName, [](TComponent *owner) -> TComponent * { return new T(owner); });
}
// The factory of the class of that name, or null.
const Factory *find(const QString &className);
}

// Registers every control class of the layer; safe to call more than once.
void registerStandardControls();
