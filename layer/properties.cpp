/*
 * Walks the chain of tables from derived to base, so a class's own entry hides its base's.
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
