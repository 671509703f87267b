#include "properties.h"

const PropertyInfo *PropertyTable::find(QStringView name) const
{
    for (const PropertyTable *t = this; t; t = t->m_base)
        for (const PropertyInfo &p : t->m_own)
            if (p.name == name)
                return &p;
    return nullptr;
}
