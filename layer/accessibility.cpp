/*
 * Maps widget class names to makers of accessible interfaces: controls fill the table through add,
 * and the factory that install hands to Qt looks each requested class up in it.
 */
#include "accessibility.h"

#include <QAccessible>
#include <QHash>

namespace {
QHash<QString, Accessibility::Maker> &makers()
{
    static QHash<QString, Accessibility::Maker> registry;
    return registry;
}

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    const auto it = makers().constFind(className);
    // Null lets Qt go on looking, for instance under the base class's name.
    return it == makers().constEnd() ? nullptr : (*it)(object);
}
} // namespace

void Accessibility::add(const char *className, Maker make)
{
    const QString name = QString::fromLatin1(className);
    if (!makers().contains(name))
        makers().insert(name, std::move(make));
}

void Accessibility::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}
