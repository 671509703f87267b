#include "exceptions.h"

// Not inlined, so that __builtin_return_address names the raising function.
__attribute__((noinline)) Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8()),
      m_address(__builtin_extract_return_addr(__builtin_return_address(0)))
{
}

Exception::~Exception() = default;
