#include "guard.h"

namespace {
// A plain pointer: nothing to construct before main or to destroy after it.
constinit ErrorReporter *s_reporter = nullptr;
} // namespace

void Guard::setReporter(ErrorReporter *reporter) { s_reporter = reporter; }

ErrorReporter *Guard::reporter() { return s_reporter; }

void Guard::reportCurrent() noexcept
{
    if (s_reporter) {
        try {
            s_reporter->reportException(std::current_exception());
            return;
        } catch (...) {
            // The report failed: the first error goes on to the end below.
        }
    }
    std::terminate();
}
