// Where Qt calls into the layer (an event override, a slot, a deferred call, a screen reader's
// action), an error must not travel on through Qt's frames: Qt supports no exception through
// them. Each such place does its work through guarded(), which reports an error where the
// application reports the errors of handlers, with its message box, and ends that piece of
// work there; the program carries on.
#pragma once

#include <exception>
#include <utility>

// Whoever reports the errors that the layer catches: the application object, while it exists.
class ErrorReporter {
public:
    virtual void reportException(std::exception_ptr error) = 0;

protected:
    ~ErrorReporter() = default;
};

namespace Guard {
// The reporter from here on; null for none. The application object sets itself and clears
// itself when it goes.
void setReporter(ErrorReporter *reporter);
ErrorReporter *reporter();
// Reports the error being handled. With nobody to report it to, or when the report fails
// itself, the error ends the program as one that nothing catches does (std::terminate).
void reportCurrent() noexcept;
} // namespace Guard

// Runs `work`, reporting any error it raises.
template <class F>
void guarded(F &&work) noexcept
{
    try {
        std::forward<F>(work)();
    } catch (...) {
        Guard::reportCurrent();
    }
}

// The same for work that gives Qt an answer: `failed` when it raises an error.
template <class R, class F>
R guarded(R failed, F &&work) noexcept
{
    try {
        return std::forward<F>(work)();
    } catch (...) {
        Guard::reportCurrent();
        return failed;
    }
}
