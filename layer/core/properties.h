// Stored properties, declared once per class in one table. A class's table extends its
// base's; the description reader, and nothing else, sets values through the tables.
#pragma once

#include "persistent.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

class TComponent;
class ReadContext;

enum class PropertyKind { Integer, Boolean, String, Strings, Identifier, Set, Object, Collection, Reference, Event };

struct PropertyInfo {
    QString name;
    PropertyKind kind;
    // The identifiers that a value may be, for identifier and set properties.
    QStringList identifiers;
    // The properties of the object, or of each item of the collection.
    const PropertyTable &(*itemProperties)() = nullptr;
    std::function<void(TPersistent &target, const QJsonValue &value, ReadContext &ctx)> read;
    // The value as a description would give it, read back from the object.
    std::function<QJsonValue(const TPersistent &target)> write;
};

class PropertyTable {
public:
    explicit PropertyTable(const PropertyTable *base = nullptr) : m_base(base) {}
    // Looks the name up in this class's table, then in its bases'. Descriptions spell
    // names exactly; the case-insensitive look-up only serves to suggest the right one.
    const PropertyInfo *find(QStringView name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    // Every property, the bases' first.
    std::vector<const PropertyInfo *> all() const;
    void add(PropertyInfo info) { m_own.push_back(std::move(info)); }

private:
    const PropertyTable *m_base;
    std::vector<PropertyInfo> m_own;
};

// Every stored property of an object as a description gives it, read back from the object.
QJsonObject writeProperties(const TPersistent &object);

// A named value of an enumeration as written in descriptions.
template <class E>
using Identifiers = std::initializer_list<std::pair<const char *, E>>;

// What a collection property hands the reader: a place to add one item to.
class TCollection {
public:
    virtual ~TCollection() = default;
    virtual TPersistent &addItem() = 0;
    virtual int count() const = 0;
    virtual const TPersistent &item(int index) const = 0;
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

// A class's property table, each property declared once with its getter beside its setter:
//     Properties<TEdit>().integer("MaxLength", &TEdit::maxLength, &TEdit::setMaxLength)
// It extends the table of the class that C names as Inherited in LAYER_CLASS.
template <class C>
class Properties {
public:
    Properties() : m_table(baseTable()) {}

    template <class Get>
    Properties &integer(const char *name, Get get, void (C::*set)(int))
    {
        return add(name, PropertyKind::Integer, [set](C &o, const QJsonValue &v, ReadContext &ctx) { (o.*set)(ctx.integer(v)); },
                   [get](const C &o) { return QJsonValue(int(std::invoke(get, o))); });
    }
    template <class Get>
    Properties &boolean(const char *name, Get get, void (C::*set)(bool))
    {
        return add(name, PropertyKind::Boolean, [set](C &o, const QJsonValue &v, ReadContext &ctx) { (o.*set)(ctx.boolean(v)); },
                   [get](const C &o) { return QJsonValue(bool(std::invoke(get, o))); });
    }
    template <class Get>
    Properties &string(const char *name, Get get, void (C::*set)(const QString &))
    {
        return add(name, PropertyKind::String, [set](C &o, const QJsonValue &v, ReadContext &ctx) { (o.*set)(ctx.string(v)); },
                   [get](const C &o) { return QJsonValue(QString(std::invoke(get, o))); });
    }
    template <class Get>
    Properties &strings(const char *name, Get get, void (C::*set)(const QStringList &))
    {
        return add(name, PropertyKind::Strings, [set](C &o, const QJsonValue &v, ReadContext &ctx) { (o.*set)(ctx.strings(v)); },
                   [get](const C &o) { return QJsonValue(QJsonArray::fromStringList(std::invoke(get, o))); });
    }
    template <class E, class Get>
    Properties &identifier(const char *name, Get get, void (C::*set)(E), Identifiers<E> ids)
    {
        // Plain variables: clang 14 cannot capture a structured binding in a lambda.
        const QStringList names = namesOf(ids);
        const std::vector<E> values = valuesOf(ids);
        return add(
            name, PropertyKind::Identifier,
            [set, names, values](C &o, const QJsonValue &v, ReadContext &ctx) { (o.*set)(values[std::size_t(ctx.identifier(v, names))]); },
            [get, names, values](const C &o) {
                const auto it = std::find(values.begin(), values.end(), E(std::invoke(get, o)));
                return it == values.end() ? QJsonValue() : QJsonValue(names[it - values.begin()]);
            },
            names);
    }
    // A set of flags written as an array of identifiers; the setter gets the flags or-ed.
    template <class E, class Get>
    Properties &set(const char *name, Get get, void (C::*set)(int), Identifiers<E> ids)
    {
        // Plain variables: clang 14 cannot capture a structured binding in a lambda.
        const QStringList names = namesOf(ids);
        const std::vector<E> values = valuesOf(ids);
        return add(
            name, PropertyKind::Set,
            [set, names, values](C &o, const QJsonValue &v, ReadContext &ctx) {
                int flags = 0;
                for (int i : ctx.identifiers(v, names))
                    flags |= int(values[std::size_t(i)]);
                (o.*set)(flags);
            },
            [get, names, values](const C &o) {
                const int flags = int(std::invoke(get, o));
                QJsonArray members;
                for (std::size_t i = 0; i < values.size(); ++i)
                    if (flags & int(values[i]))
                        members.append(names[qsizetype(i)]);
                return QJsonValue(members);
            },
            names);
    }
    // An object of its own properties: reading applies the members to a copy of what `read`
    // gives and hands the copy to `set`, so that the owner hears of every change, and a member
    // refused leaves the object as it was.
    template <class Sub>
    Properties &object(const char *name, const Sub &(C::*read)() const, void (C::*set)(const Sub &))
    {
        return add(name, PropertyKind::Object,
                   [read, set](C &o, const QJsonValue &v, ReadContext &ctx) {
                       Sub changed = (o.*read)();
                       ctx.object(v, changed);
                       (o.*set)(changed);
                   },
                   [read](const C &o) { return QJsonValue(writeProperties((o.*read)())); }, {}, &Sub::classProperties);
    }
    template <class Coll>
    Properties &collection(const char *name, const Coll &(C::*read)() const, Coll &(C::*get)())
    {
        return add(
            name, PropertyKind::Collection, [get](C &o, const QJsonValue &v, ReadContext &ctx) { ctx.collection(v, (o.*get)()); },
            [read](const C &o) {
                const Coll &items = (o.*read)();
                QJsonArray written;
                for (int i = 0; i < items.count(); ++i)
                    written.append(writeProperties(items.item(i)));
                return QJsonValue(written);
            },
            {}, &Coll::Item::classProperties);
    }
    // A reference to another component of the form, by name, of class R or derived.
    template <class R, class Get>
    Properties &reference(const char *name, Get get, void (C::*set)(R *))
    {
        return add(
            name, PropertyKind::Reference,
            [set](C &o, const QJsonValue &v, ReadContext &ctx) {
                C *self = &o;
                ctx.reference(v, [self, set](TComponent *c) -> const char * {
                    R *r = dynamic_cast<R *>(c);
                    if (!r)
                        return R::staticClassName;
                    (self->*set)(r);
                    return nullptr;
                });
            },
            [get](const C &o) {
                const R *r = std::invoke(get, o);
                return r ? QJsonValue(r->name()) : QJsonValue();
            });
    }
    // An event bound to a handler that the root form publishes by name.
    template <class Get>
    Properties &event(const char *name, Get get, void (C::*set)(TNotifyEvent))
    {
        return add(
            name, PropertyKind::Event,
            [set](C &o, const QJsonValue &v, ReadContext &ctx) {
                C *self = &o;
                ctx.handler(v, [self, set](TNotifyEvent h) { (self->*set)(std::move(h)); });
            },
            [get](const C &o) {
                const TNotifyEvent &h = std::invoke(get, o);
                return h ? QJsonValue(h.name) : QJsonValue();
            });
    }

    PropertyTable table() { return std::move(m_table); }

private:
    static const PropertyTable *baseTable()
    {
        using Base = typename C::Inherited;
        static_assert(std::is_base_of_v<Base, C> && !std::is_same_v<Base, C>, "LAYER_CLASS names a class that is not a base");
        if constexpr (std::is_same_v<Base, TPersistent>)
            return nullptr;
        else
            return &Base::classProperties();
    }
    template <class E>
    static QStringList namesOf(Identifiers<E> ids)
    {
        QStringList names;
        for (const auto &id : ids)
            names << QString::fromLatin1(id.first);
        return names;
    }
    template <class E>
    static std::vector<E> valuesOf(Identifiers<E> ids)
    {
        std::vector<E> values;
        for (const auto &id : ids)
            values.push_back(id.second);
        return values;
    }
    Properties &add(const char *name, PropertyKind kind, std::function<void(C &, const QJsonValue &, ReadContext &)> read,
                    std::function<QJsonValue(const C &)> write, QStringList identifiers = {},
                    const PropertyTable &(*itemProperties)() = nullptr)
    {
        m_table.add({QString::fromLatin1(name), kind, std::move(identifiers), itemProperties,
                     [read = std::move(read)](TPersistent &t, const QJsonValue &v, ReadContext &ctx) {
                         read(static_cast<C &>(t), v, ctx);
                     },
                     [write = std::move(write)](const TPersistent &t) { return write(static_cast<const C &>(t)); }});
        return *this;
    }

    PropertyTable m_table;
};
