// What a form class publishes by name, for the reader to bind: its fields, assigned the
// components of the same name, and its handlers, which the description names for events.
// Both act on the form as `root`, the component that reading starts from.
#pragma once

#include "component.h"

#include <QString>

#include <functional>
#include <vector>

class FormClass {
public:
    struct Field {
        QString name;
        const char *expectedClass;
        // Assigns the component; false when it is not of the field's class.
        std::function<bool(TComponent &root, TComponent *component)> assign;
        // Clears the field if it holds `component`, which is leaving: compares addresses only.
        std::function<void(TComponent &root, const TComponent *component)> forget;
    };
    struct Handler {
        QString name;
        std::function<void(TComponent &root, TObject *sender)> call;
    };

    explicit FormClass(const char *className) : m_className(className) {}

    template <class F, class C>
    FormClass &field(const char *name, C *F::*member)
    {
        m_fields.push_back({QString::fromLatin1(name), C::staticClassName, [member](TComponent &root, TComponent *c) {
                                C *typed = dynamic_cast<C *>(c);
                                if (typed)
                                    static_cast<F &>(root).*member = typed;
                                return typed != nullptr;
                            },
                            [member](TComponent &root, const TComponent *c) {
                                C *&held = static_cast<F &>(root).*member;
                                if (held && static_cast<const TComponent *>(held) == c)
                                    held = nullptr;
                            }});
        return *this;
    }
    template <class F>
    FormClass &handler(const char *name, void (F::*method)(TObject *sender))
    {
        m_handlers.push_back({QString::fromLatin1(name), [method](TComponent &root, TObject *sender) {
                                  (static_cast<F &>(root).*method)(sender);
                              }});
        return *this;
    }

    const char *className() const { return m_className; }
    const std::vector<Field> &fields() const { return m_fields; }
    const std::vector<Handler> &handlers() const { return m_handlers; }
    // The handler of that name, compared without regard to case, or null.
    const Handler *findHandler(const QString &name) const
    {
        for (const Handler &h : m_handlers)
            if (h.name.compare(name, Qt::CaseInsensitive) == 0)
                return &h;
        return nullptr;
    }

private:
    const char *m_className;
    std::vector<Field> m_fields;
    std::vector<Handler> m_handlers;
};
