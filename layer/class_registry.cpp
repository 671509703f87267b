/*
 * Maps class names to factories in one shared hash that add() fills and find() searches.
 */
#include "class_registry.h"

#include <QHash>

namespace {
QHash<QString, ClassRegistry::Factory> &classes()
{
    static QHash<QString, ClassRegistry::Factory> registry;
    return registry;
}
}

void ClassRegistry::add(const char *className, Factory create)
{
    classes().insert(QString::fromLatin1(className), std::move(create));
}

const ClassRegistry::Factory *ClassRegistry::find(const QString &className)
{
    auto it = classes().constFind(className);
    // The pointer leads into the hash; a later add() can invalidate it.
    return it == classes().constEnd() ? nullptr : &it.value();
}
