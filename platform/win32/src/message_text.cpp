// Message texts: the message table of the builtin NTDLL (the exception
// status codes).
#include <cstring>
#include <string>

#include "win32/process.h"
#include "win32/system.h"

namespace {

// Turns an exception status code, or a string the caller supplies, into message text. A code is
// looked up only when the caller names the builtin ntdll as the source; the fixed table is then
// scanned for it. The text found is copied into the caller's buffer or into a newly allocated
// block, and its length without the NUL is returned. Each failure sets the last error and returns
// 0.
struct Message {
  DWORD id;
  const char* text;
};

// The status codes a program may meet at a crash.
constexpr Message kNtdllMessages[] = {
    {0x80000001u, "A guard page was touched."},
    {0x80000002u, "A load or store was not aligned as its data needs."},
    {0x80000003u, "A breakpoint was reached."},
    {0x80000004u, "A single step was completed."},
    {0xC0000005u, "The instruction referenced memory that could not be accessed."},
    {0xC0000006u, "The instruction referenced memory whose data could not be brought in."},
    {0xC0000008u, "An invalid handle was specified."},
    {0xC0000017u, "There is not enough memory to complete the operation."},
    {0xC000001Du, "The processor met an instruction it cannot run."},
    {0xC0000025u, "The program tried to continue after an exception that does not allow it."},
    {0xC0000026u, "An invalid exception disposition was returned by an exception handler."},
    {0xC000008Cu, "An array index was out of bounds."},
    {0xC0000094u, "An integer was divided by zero."},
    {0xC0000095u, "An integer operation overflowed."},
    {0xC0000096u, "The program ran an instruction reserved to the system."},
    {0xC00000FDu, "A new guard page for the stack cannot be created."},
    {0xC000013Au, "The program was ended by a Ctrl+C."},
    {0xC0000135u, "The program cannot start because a library it needs was not found."},
    {0xC0000139u, "An entry point was not found in a library the program needs."},
    {0xC0000374u, "A heap has been corrupted."},
    {0xC0000409u, "The system detected an overrun of a stack-based buffer in this program."},
    {0xC0000602u, "A fail fast exception occurred; exception handlers were not run."},
    {0xE06D7363u, "A C++ exception was thrown and not caught."},
};

// The result points at the table's own literal, so nobody frees it; null makes FormatMessageA
// report a missing message.
const char* ntdllText(DWORD id) {
  for (const Message& m : kNtdllMessages)
    if (m.id == id) return m.text;
  return nullptr;
}

}  // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     void* arguments) {
  // Inserts are not expanded here, so arguments are accepted only together with the flag that
  // ignores them.
  if (!buffer || (arguments && !(flags & FORMAT_MESSAGE_IGNORE_INSERTS))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* found = nullptr;
  // The string source wins when both source flags are set. A null source leaves `found` null and
  // ends as a missing message.
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    found = static_cast<const char*>(source);
  } else if ((flags & FORMAT_MESSAGE_FROM_HMODULE) && source &&
             source == static_cast<LPCVOID>(GetModuleHandleA("ntdll"))) {
    found = ntdllText(messageId);
  }
  if (!found) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  std::string text = found;
  // Only table texts gain a line end: "An invalid handle was specified." has 32 characters and
  // becomes 34.
  if (!(flags & FORMAT_MESSAGE_FROM_STRING)) text += "\r\n";
  // In this mode `buffer` is really the address of a pointer that receives the block, and `size`
  // is not looked at. The caller owns the block.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    auto* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, text.size() + 1));
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(block, text.c_str(), text.size() + 1);
    *reinterpret_cast<LPSTR*>(buffer) = block;
    return static_cast<DWORD>(text.size());
  }
  // The NUL must fit too: 34 characters need a size of 35. A short buffer is left untouched.
  if (text.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}
