// The layer's error classes. Each remembers the code address that raised it, for the
// start-up error report.
#pragma once

#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    // Records the code address of the function that raises the error.
    explicit Exception(QString message);
    ~Exception() override;

    const QString &message() const { return m_message; }
    // The class name shown in error reports, such as "EReadError".
    virtual const char *className() const { return "Exception"; }
    // The code address of the function that raised the error.
    const void *address() const { return m_address; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    const void *m_address;
};

// The constructors of the derived classes are forced inline, so that every level of them
// is folded into the raising function and Exception(QString) sees that function as its
// caller, in an unoptimised build too.
#define LAYER_EXCEPTION(Name, Base)                                                             \
    class Name : public Base {                                                                  \
    public:                                                                                     \
        [[gnu::always_inline]] inline explicit Name(QString message) : Base(std::move(message)) {} \
        const char *className() const override { return #Name; }                                \
    };

// A form description that cannot be read or does not fit the classes.
LAYER_EXCEPTION(EReadError, Exception)
// A class name in a description that no class is registered under.
LAYER_EXCEPTION(EClassNotFound, EReadError)
// An embedded resource that is not there.
LAYER_EXCEPTION(EResNotFound, Exception)
// A component's name is invalid or already taken within its owner.
LAYER_EXCEPTION(EComponentError, Exception)
