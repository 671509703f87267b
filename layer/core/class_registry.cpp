#include "class_registry.h"

#include <QHash>

namespace {
struct Registered {
    ClassRegistry::Factory create;
    const PropertyTable &(*properties)();
};

QHash<QString, Registered> &classes()
{
    static QHash<QString, Registered> registry;
    return registry;
}
}

void ClassRegistry::add(const char *className, Factory create, const PropertyTable &(*properties)())
{
    classes().insert(QString::fromLatin1(className), {std::move(create), properties});
}

const ClassRegistry::Factory *ClassRegistry::find(const QString &className)
{
    auto it = classes().constFind(className);
    return it == classes().constEnd() ? nullptr : &it.value().create;
}

QStringList ClassRegistry::names()
{
    QStringList names = classes().keys();
    names.sort();
    return names;
}

const PropertyTable *ClassRegistry::properties(const QString &className)
{
    auto it = classes().constFind(className);
    return it == classes().constEnd() ? nullptr : &it.value().properties();
}
