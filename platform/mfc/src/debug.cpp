// Diagnostics behind ASSERT and TRACE.
#include <cstdlib>

#include "afxdebug.h"
#include "win32/kernel.h"

namespace vistrel::mfc {

// Sends diagnostics to the debugger; a failed assertion writes its message first, because abort
// ends the process right after.
void assertFailed(const char* file, int line, const char* expression) {
  OutputDebugStringA(format("%s(%d): assertion failed: %s\n", file, line, expression).c_str());
  std::abort();
}

void traceText(const std::string& text) { OutputDebugStringA(text.c_str()); }

}  // namespace vistrel::mfc
