/*
 * Keeps the ownership tree: the constructor appends a component to its owner's list, and the
 * destructor empties the component's own list before taking it off the owner's. Names are checked
 * against direct siblings through FindComponent().
 */
#include "component.h"

#include "exceptions.h"

#include <QRegularExpression>
#include <algorithm>

const PropertyTable &TComponent::classProperties()
{
    static const PropertyTable table = Properties<TComponent>().table();
    return table;
}

TComponent::TComponent(TComponent *owner) : m_owner(owner)
{
    if (m_owner)
        m_owner->m_components.push_back(this);
}

TComponent::~TComponent()
{
    // Each owned component removes itself from m_components as it goes.
    while (!m_components.empty())
        delete m_components.back();
    if (m_owner) {
        auto &siblings = m_owner->m_components;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::setName(const QString &name)
{
    if (name == m_name)
        return;
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!name.isEmpty() && !identifier.match(name).hasMatch())
        throw EComponentError(QStringLiteral("\"%1\" is not a valid component name").arg(name));
    if (m_owner && !name.isEmpty()) {
        // The lookup ignores case, so renaming Edit1 to EDIT1 finds the component itself, which is
        // no clash.
        if (TComponent *other = m_owner->FindComponent(name); other && other != this)
            throw EComponentError(QStringLiteral("A component named %1 already exists").arg(name));
    }
    m_name = name;
}

TComponent *TComponent::FindComponent(const QString &name) const
{
    // Unnamed components hold an empty name, so without this an empty search would return the
    // first of them.
    if (name.isEmpty())
        return nullptr;
    for (TComponent *c : m_components)
        if (c->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}
