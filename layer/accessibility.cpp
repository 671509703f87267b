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
    return it == makers().constEnd() ? nullptr : (*it)(object);
}
} // namespace

void Accessibility::add(const char *className, Maker make)
{
    makers().insert(QString::fromLatin1(className), std::move(make));
}

void Accessibility::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}
