// The root of the layer's classes: a run-time class name and a table of stored properties,
// which is all the description reader needs to know about an object.
#pragma once

#include <QString>

#include <functional>

class PropertyTable;

class TObject {
public:
    virtual ~TObject() = default;
    virtual const char *className() const = 0;
};

// An object whose properties can be set from a form description.
class TPersistent : public TObject {
public:
    virtual const PropertyTable &properties() const = 0;
};

// Declares a class's name, the class it derives from and its property table; the table
// itself is defined in the class's .cpp with Properties<Class>(), which extends the base's.
#define LAYER_CLASS(Name, Base)                                                    \
public:                                                                            \
    using Inherited = Base;                                                        \
    static constexpr const char *staticClassName = #Name;                         \
    const char *className() const override { return staticClassName; }            \
    static const PropertyTable &classProperties();                                 \
    const PropertyTable &properties() const override { return classProperties(); }

// A handler bound to its object, called with the component that raised the event, and the
// name under which the form publishes it.
struct TNotifyEvent {
    QString name;
    std::function<void(TObject *sender)> call;

    explicit operator bool() const { return bool(call); }
    void operator()(TObject *sender) const { call(sender); }
};
