// The classes that descriptions may name, registered explicitly at start-up.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class PropertyTable;
class TComponent;

namespace ClassRegistry {
using Factory = std::function<TComponent *(TComponent *owner)>;

void add(const char *className, Factory create, const PropertyTable &(*properties)());
template <class T>
void add()
{
    add(T::staticClassName, [](TComponent *owner) -> TComponent * { return new T(owner); }, &T::classProperties);
}
// The factory of the class of that name, or null.
const Factory *find(const QString &className);
// The names of the classes registered, sorted, and the property table of one of them.
QStringList names();
const PropertyTable *properties(const QString &className);
}
