// The root of the layer's classes: a run-time class name and a table of stored properties,
// which is all the description reader needs to know about an object.
#pragma once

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

// Declares a class's name and its property table; the table itself is defined in the
// class's .cpp with Properties<Class>(Base::classProperties()).
#define LAYER_CLASS(Name)                                                          \
public:                                                                            \
    static constexpr const char *staticClassName = #Name;                         \
    const char *className() const override { return staticClassName; }            \
    static const PropertyTable &classProperties();                                 \
    const PropertyTable &properties() const override { return classProperties(); }

// A handler bound to its object, called with the component that raised the event.
using TNotifyEvent = std::function<void(TObject *sender)>;
