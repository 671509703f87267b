// Stored properties, declared once per class in one table. A class's table extends its
// base's; the description reader, and nothing else, sets values through the tables.
#pragma once

#include "persistent.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class TComponent;
class ReadContext;

enum class PropertyKind { Integer, Boolean, String, Strings, Identifier, Set, Object, Collection, Reference, Event };

struct PropertyInfo {
    QString name;
    PropertyKind kind;
    std::function<void(TPersistent &target, const QJsonValue &value, ReadContext &ctx)> read;
};

class PropertyTable {
public:
    explicit PropertyTable(const PropertyTable *base = nullptr) : m_base(base) {}
    // Looks the name up in this class's table, then in its bases'. Descriptions spell
    // names exactly; the case-insensitive look-up only serves to suggest the right one.
    const PropertyInfo *find(QStringView name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    void add(PropertyInfo info) { m_own.push_back(std::move(info)); }

private:
    const PropertyTable *m_base;
    std::vector<PropertyInfo> m_own;
};

// A named value of an enumeration as written in descriptions.
template <class E>
using Identifiers = std::initializer_list<std::pair<const char *, E>>;

// What a collection property hands the reader: a place to add one item to.
class TCollection {
public:
    virtual ~TCollection() = default;
    virtual TPersistent &addItem() = 0;
};

// The services that property readers get from the description reader: value conversion
// with messages that name the value and what was expected, and references to other
// components or to the form's handlers, resolved once everything has been read.
class ReadContext {
public:
    virtual ~ReadContext() = default;
    [[noreturn]] virtual void fail(const QString &problem) = 0;

    virtual int integer(const QJsonValue &v) = 0;
    virtual bool boolean(const QJsonValue &v) = 0;
    virtual QString string(const QJsonValue &v) = 0;
    virtual QStringList strings(const QJsonValue &v) = 0;
    // Index of the identifier in `names`.
    virtual int identifier(const QJsonValue &v, const QStringList &names) = 0;
    // Indices in `names` of a list of identifiers.
    virtual std::vector<int> identifiers(const QJsonValue &v, const QStringList &names) = 0;
    // Applies a JSON object's members to `target` through its property table.
    virtual void object(const QJsonValue &v, TPersistent &target) = 0;
    virtual void collection(const QJsonValue &v, TCollection &target) = 0;
    // Records a reference; `assign` returns the class name it needs when `c` is not one.
    virtual void reference(const QJsonValue &v, std::function<const char *(TComponent *c)> assign) = 0;
    virtual void handler(const QJsonValue &v, std::function<void(TNotifyEvent h)> assign) = 0;
};

template <class C>
class Properties {
public:
    explicit Properties(const PropertyTable &base) : m_table(&base) {}
    Properties() = default;

    Properties &integer(const char *name, void (C::*set)(int))
    {
        return add(name, PropertyKind::Integer, [set](C &o, const QJsonValue &v, ReadContext &ctx) { (o.*set)(ctx.integer(v)); });
    }
    Properties &boolean(const char *name, void (C::*set)(bool))
    {
        return add(name, PropertyKind::Boolean, [set](C &o, const QJsonValue &v, ReadContext &ctx) { (o.*set)(ctx.boolean(v)); });
    }
    Properties &string(const char *name, void (C::*set)(const QString &))
    {
        return add(name, PropertyKind::String, [set](C &o, const QJsonValue &v, ReadContext &ctx) { (o.*set)(ctx.string(v)); });
    }
    Properties &strings(const char *name, void (C::*set)(const QStringList &))
    {
        return add(name, PropertyKind::Strings, [set](C &o, const QJsonValue &v, ReadContext &ctx) { (o.*set)(ctx.strings(v)); });
    }
    template <class E>
    Properties &identifier(const char *name, void (C::*set)(E), Identifiers<E> ids)
    {
        QStringList names;
        std::vector<E> values;
        for (const auto &[n, e] : ids) {
            names << QString::fromLatin1(n);
            values.push_back(e);
        }
        return add(name, PropertyKind::Identifier, [set, names, values](C &o, const QJsonValue &v, ReadContext &ctx) {
            (o.*set)(values[std::size_t(ctx.identifier(v, names))]);
        });
    }
    // A set of flags written as an array of identifiers; the setter gets the flags or-ed.
    template <class E>
    Properties &set(const char *name, void (C::*set)(int), Identifiers<E> ids)
    {
        QStringList names;
        std::vector<int> values;
        for (const auto &[n, e] : ids) {
            names << QString::fromLatin1(n);
            values.push_back(int(e));
        }
        return add(name, PropertyKind::Set, [set, names, values](C &o, const QJsonValue &v, ReadContext &ctx) {
            int flags = 0;
            for (int i : ctx.identifiers(v, names))
                flags |= values[std::size_t(i)];
            (o.*set)(flags);
        });
    }
    template <class Sub>
    Properties &object(const char *name, Sub &(C::*get)())
    {
        return add(name, PropertyKind::Object, [get](C &o, const QJsonValue &v, ReadContext &ctx) { ctx.object(v, (o.*get)()); });
    }
    template <class Coll>
    Properties &collection(const char *name, Coll &(C::*get)())
    {
        return add(name, PropertyKind::Collection, [get](C &o, const QJsonValue &v, ReadContext &ctx) { ctx.collection(v, (o.*get)()); });
    }
    // A reference to another component of the form, by name, of class R or derived.
    template <class R>
    Properties &reference(const char *name, void (C::*set)(R *))
    {
        return add(name, PropertyKind::Reference, [set](C &o, const QJsonValue &v, ReadContext &ctx) {
            C *self = &o;
            ctx.reference(v, [self, set](TComponent *c) -> const char * {
                R *r = dynamic_cast<R *>(c);
                if (!r)
                    return R::staticClassName;
                (self->*set)(r);
                return nullptr;
            });
        });
    }
    // An event bound to a handler that the root form publishes by name.
    Properties &event(const char *name, void (C::*set)(TNotifyEvent))
    {
        return add(name, PropertyKind::Event, [set](C &o, const QJsonValue &v, ReadContext &ctx) {
            C *self = &o;
            ctx.handler(v, [self, set](TNotifyEvent h) { (self->*set)(std::move(h)); });
        });
    }

    PropertyTable table() { return std::move(m_table); }

private:
    Properties &add(const char *name, PropertyKind kind, std::function<void(C &, const QJsonValue &, ReadContext &)> read)
    {
        m_table.add({QString::fromLatin1(name), kind,
                     [read = std::move(read)](TPersistent &t, const QJsonValue &v, ReadContext &ctx) {
                         read(static_cast<C &>(t), v, ctx);
                     }});
        return *this;
    }

    PropertyTable m_table;
};
