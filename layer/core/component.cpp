#include "component.h"

#include "exceptions.h"

#include <algorithm>

const PropertyTable &TComponent::classProperties()
{
    static const PropertyTable table = Properties<TComponent>().table();
    return table;
}

TComponent::TComponent(TComponent *owner) : m_owner(owner)
{
    if (m_owner) {
        m_owner->m_components.push_back(this);
        m_owner->notification(this, TOperation::opInsert);
    }
}

void TComponent::destroyComponents()
{
    // Each owned component takes itself out of m_components as it goes, so one that
    // deletes a sibling in its own destructor does no harm.
    while (!m_components.empty())
        delete m_components.back();
}

TComponent::~TComponent()
{
    destroyComponents();
    for (TComponent *target : m_watched)
        std::erase(target->m_freeNotifies, this);
    m_watched.clear();
    // Taken one at a time: a component told may ask for or drop other notifications.
    while (!m_freeNotifies.empty()) {
        TComponent *client = m_freeNotifies.back();
        m_freeNotifies.pop_back();
        std::erase(client->m_watched, this);
        client->notification(this, TOperation::opRemove);
    }
    if (m_owner) {
        std::erase(m_owner->m_components, this);
        m_owner->notification(this, TOperation::opRemove);
    }
}

void TComponent::changed()
{
    // A copy: a component told may drop its notification.
    const std::vector<TComponent *> clients = m_freeNotifies;
    for (TComponent *client : clients)
        client->notification(this, TOperation::opChange);
}

void TComponent::freeNotification(TComponent *target)
{
    if (!target || target == this || std::find(m_watched.begin(), m_watched.end(), target) != m_watched.end())
        return;
    m_watched.push_back(target);
    target->m_freeNotifies.push_back(this);
}

void TComponent::removeFreeNotification(TComponent *target)
{
    if (!target)
        return;
    std::erase(m_watched, target);
    std::erase(target->m_freeNotifies, this);
}

QString TComponent::nameError(const QString &name) const
{
    if (name.isEmpty())
        return {};
    // An identifier: an ASCII letter or "_", then letters, digits and "_". Checked by hand:
    // a regular expression would bring the whole engine into every start of the program.
    auto identifierChar = [](QChar c, bool first) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || (!first && u >= u'0' && u <= u'9');
    };
    bool valid = true;
    for (qsizetype i = 0; i < name.size() && valid; ++i)
        valid = identifierChar(name[i], i == 0);
    if (!valid)
        return QStringLiteral("\"%1\" is not a valid component name").arg(name);
    if (m_owner) {
        if (TComponent *other = m_owner->findComponent(name); other && other != this)
            return QStringLiteral("a component named %1 already exists").arg(other->name());
    }
    return {};
}

void TComponent::setName(const QString &name)
{
    if (name == m_name)
        return;
    if (QString problem = nameError(name); !problem.isEmpty()) {
        problem[0] = problem[0].toUpper();
        throw EComponentError(problem);
    }
    m_name = name;
}

TComponent *TComponent::findComponent(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (TComponent *c : m_components)
        if (c->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}
