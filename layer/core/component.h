// Components: named objects with an owner. An owner destroys the components it owns,
// in reverse order of their creation, when it is destroyed itself.
#pragma once

#include "properties.h"

#include <QString>
#include <vector>

// What a component is told of another: it joined or is leaving its owner, or (opChange) it
// changed what the components that refer to it show of it.
enum class TOperation { opInsert, opRemove, opChange };

class TComponent : public TPersistent {
    LAYER_CLASS(TComponent, TPersistent)
public:
    // Owned by `owner`, if any, from here on.
    explicit TComponent(TComponent *owner);
    // Destroys the owned components, the last created first, then leaves the owner.
    ~TComponent() override;
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    TComponent *owner() const { return m_owner; }
    const QString &name() const { return m_name; }
    // Throws EComponentError when the name is not an identifier or is taken in the owner;
    // the empty name is allowed and never taken.
    void setName(const QString &name);
    // Why `name` cannot be this component's name, or an empty string when it can.
    QString nameError(const QString &name) const;

    int componentCount() const { return int(m_components.size()); }
    TComponent *component(int index) const { return m_components[std::size_t(index)]; }
    // Destroys the owned components, the last created first.
    void destroyComponents();
    // The owned component of that name, compared without regard to case, or null.
    TComponent *findComponent(const QString &name) const;

    // True between the start of reading a description and the call of loaded().
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    // Called once all components of a description are read and their references resolved;
    // a component settles values here that depend on several properties.
    virtual void loaded() { m_loading = false; }

    // A reference to another component does not own it, and the other may go first (its
    // owner destroys in reverse order of creation). A component that keeps one asks here
    // to be told, by notification(target, opRemove), when `target` is destroyed; asking
    // twice is asking once. The request ends when either of the two is destroyed.
    void freeNotification(TComponent *target);
    void removeFreeNotification(TComponent *target);

protected:
    // Tells the components that asked for freeNotification(this) that this one changed what
    // they show of it: notification(this, opChange).
    void changed();
    // Tells an owner that `component` has joined it or is leaving it, and a component
    // that asked for freeNotification(component) that it is leaving. On joining the
    // component is still being constructed and on leaving it is mostly destroyed: only
    // its address may be used, to forget it.
    virtual void notification(TComponent *component, TOperation operation)
    {
        (void)component;
        (void)operation;
    }

private:
    TComponent *m_owner;
    QString m_name;
    std::vector<TComponent *> m_components;
    std::vector<TComponent *> m_freeNotifies; // to be told when this one goes
    std::vector<TComponent *> m_watched;      // this one is told when they go
    bool m_loading = false;
};
