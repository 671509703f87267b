#include "accessibility.h"

#include "guard.h"

#include <QAccessible>
#include <QHash>
#include <QLabel>

namespace {
QHash<QString, Accessibility::Maker> &makers()
{
    static QHash<QString, Accessibility::Maker> registry;
    return registry;
}

// Qt asks for an interface whenever a screen reader looks at a widget.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    return guarded(static_cast<QAccessibleInterface *>(nullptr), [&]() -> QAccessibleInterface * {
        const auto it = makers().constFind(className);
        return it == makers().constEnd() ? nullptr : (*it)(object);
    });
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
    // Every time, with no flag of its own: Qt takes a factory once, and forgets it when its
    // application object goes, so that the next one needs it again.
    QAccessible::installFactory(factory);
}

void Accessibility::setLabel(QLabel &label, QWidget *target)
{
    // The name that the label gave, kept with the label: the named widget keeps nothing of it.
    static constexpr char given[] = "labelsName";
    QWidget *before = label.buddy();
    const QString name = label.text();
    if (before && before != target && before->accessibleName() == label.property(given).toString())
        before->setAccessibleName(QString());
    // A caption has no accelerator here, so the buddy adds no shortcut.
    label.setBuddy(target);
    label.setProperty(given, target ? QVariant(name) : QVariant());
    if (target)
        target->setAccessibleName(name);
}
