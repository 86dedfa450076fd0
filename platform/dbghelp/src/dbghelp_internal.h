// What the parts of the debug-help stand-in share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::dbghelp {

// One image the dynamic linker has mapped.
struct Image {
  std::uint64_t base = 0;
  std::uint64_t size = 0;
  std::string hostPath;
};

// The program first, then its shared objects.
std::vector<Image> loadedImages();
bool imageOf(std::uint64_t address, Image& found);
// A host path as the Windows path of the drive map (the host path itself
// when no drive holds it).
std::u16string windowsName(const std::string& hostPath);

// Copies memory of this process without faulting; false when any of it
// cannot be read.
bool safeRead(std::uint64_t address, void* out, std::size_t size);

// Moves `context` to the caller of its frame from the unwind tables; `cfa`
// receives the frame's canonical frame address. `interrupted`: the frame's
// address is the instruction that was running, not a return address.
bool unwindFrom(struct CONTEXT& context, bool interrupted, std::uint64_t& cfa);

// What the part over the debugging information (vistrel_dbghelp_dwarf,
// which needs libdw) adds when it is in the program; without it, function
// names come from the dynamic symbols, and the entries that need the
// debugging information are missing from the library.
struct DebugInformation {
  bool (*open)() = nullptr;  // SymInitialize
  void (*end)() = nullptr;   // SymCleanup
  bool (*function)(std::uint64_t address, std::string& name, std::uint64_t& start, std::uint64_t& size) = nullptr;
  bool (*unwind)(struct CONTEXT& context, bool interrupted, std::uint64_t& cfa) = nullptr;
};
void setDebugInformation(const DebugInformation& hooks);
const DebugInformation& debugInformation();
bool lookUpFunction(std::uint64_t address, std::string& name, std::uint64_t& start, std::uint64_t& size);

}  // namespace vistrel::dbghelp

namespace vistrel::dbghelp {
// The bytes MiniDumpWriteDump writes.
std::vector<std::uint8_t> buildMinidump(const struct MINIDUMP_EXCEPTION_INFORMATION* exception);
}  // namespace vistrel::dbghelp
