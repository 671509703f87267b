/*
 * Looks properties up through the chain of base tables and reads an object's values back as JSON.
 */
#include "properties.h"

const PropertyInfo *PropertyTable::find(QStringView name, Qt::CaseSensitivity cs) const
{
    for (const PropertyTable *t = this; t; t = t->m_base)
        for (const PropertyInfo &p : t->m_own)
            if (name.compare(p.name, cs) == 0)
                return &p;
    return nullptr;
}

std::vector<const PropertyInfo *> PropertyTable::all() const
{
    std::vector<const PropertyInfo *> properties = m_base ? m_base->all() : std::vector<const PropertyInfo *>();
    // The pointers lead into the table's own vector, so a later add() can invalidate them.
    for (const PropertyInfo &p : m_own)
        properties.push_back(&p);
    return properties;
}

QJsonObject writeProperties(const TPersistent &object)
{
    QJsonObject written;
    // Bases come first and insert() replaces an equal key, so a redeclared name keeps the derived
    // class's value.
    for (const PropertyInfo *p : object.properties().all())
        written.insert(p->name, p->write(object));
    return written;
}
