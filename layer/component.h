// Components: named objects with an owner. An owner destroys the components it owns,
// in reverse order of their creation, when it is destroyed itself.
#pragma once

#include "properties.h"

#include <QString>
#include <vector>

class TComponent : public TPersistent {
    LAYER_CLASS(TComponent)
public:
    explicit TComponent(TComponent *owner);
    ~TComponent() override;
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    TComponent *owner() const { return m_owner; }
    const QString &name() const { return m_name; }
    // Throws EComponentError when the name is not an identifier or is taken in the owner.
    void setName(const QString &name);

    int componentCount() const { return int(m_components.size()); }
    TComponent *component(int index) const { return m_components[std::size_t(index)]; }
    // The owned component of that name, compared without regard to case, or null.
    TComponent *FindComponent(const QString &name) const;

    // True between the start of reading a description and the call of Loaded().
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    // Called once all components of a description are read and their references resolved;
    // a component settles values here that depend on several properties.
    virtual void Loaded() { m_loading = false; }

private:
    TComponent *m_owner;
    QString m_name;
    std::vector<TComponent *> m_components;
    bool m_loading = false;
};
