// ASSERT, VERIFY and TRACE.
//
// As in the class library's release builds, ASSERT and TRACE do nothing and
// VERIFY only evaluates its expression unless _DEBUG is defined; their
// arguments are still checked by the compiler. With _DEBUG, a failed
// assertion writes "file(line): assertion failed: expression" to the debugger
// output and aborts, and TRACE formats like CString::Format into the debugger
// output.
#pragma once

#include "afxstr.h"

namespace vistrel::mfc {
[[noreturn]] void assertFailed(const char* file, int line, const char* expression);
void traceText(const std::string& text);
template <class... Args>
void trace(const char* fmt, const Args&... args) {
  traceText(format(fmt, args...));
}
}  // namespace vistrel::mfc

#ifdef _DEBUG
#define ASSERT(f) ((f) ? (void)0 : ::vistrel::mfc::assertFailed(__FILE__, __LINE__, #f))
#define VERIFY(f) ASSERT(f)
#define TRACE(...) ::vistrel::mfc::trace(__VA_ARGS__)
#else
#define ASSERT(f) ((void)sizeof(!(f)))
#define VERIFY(f) ((void)(f))
#define TRACE(...)                                       \
  do {                                                   \
    if (false) ::vistrel::mfc::trace(__VA_ARGS__);       \
  } while (0)
#endif
#define ASSERT_VALID(p) ASSERT((p) != nullptr)
#define TRACE0(text) TRACE("%s", text)
#define TRACE1(fmt, a) TRACE(fmt, a)
#define TRACE2(fmt, a, b) TRACE(fmt, a, b)
#define TRACE3(fmt, a, b, c) TRACE(fmt, a, b, c)
