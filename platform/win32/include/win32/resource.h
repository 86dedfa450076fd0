// Resources of modules: dialog templates, strings, bitmaps, cursors and icons
// that a module carries and the program loads by id or by name.
//
// How a module carries them (our own form):
// - A resource module is a shared object that exports
//     extern "C" const unsigned char* VistrelResourcePack(unsigned long* size);
//   returning one resource pack (below) that lives as long as the module.
//   The program's own resources (module null) are registered at start-up
//   with registerProgramResources().
// - A resource pack, little-endian: the magic "VRESPAK1" (8 bytes), u32
//   entry count, then for each entry: u32 type (RT_*), u32 id (0 for a named
//   entry), u16 name length, the name bytes (UTF-8, kept as written; names
//   compare without case), u32 data size, the data bytes.
// - Data by type: RT_STRING the UTF-8 text (no terminator); RT_DIALOG the
//   template text of one dialog (win32/dialog_template.h); RT_BITMAP a whole
//   BMP file; RT_ICON a whole 32-bpp BMP file (alpha in the fourth byte);
//   RT_CURSOR u16 hot-spot x, u16 hot-spot y, then a 32-bpp BMP file.
//
// Lookups: FindResource(module, name, type) with name and type either
// MAKEINTRESOURCE ids or texts ("#123" is read as id 123). Errors:
// ERROR_RESOURCE_NAME_NOT_FOUND (no such entry), ERROR_RESOURCE_TYPE_NOT_FOUND
// (the module has nothing of that type), ERROR_RESOURCE_DATA_NOT_FOUND (the
// module carries no pack), ERROR_INVALID_HANDLE (module not loaded).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/process.h"
#include "win32/types.h"

#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEA(i)
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#endif

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)

VISTREL_DECLARE_HANDLE(HRSRC);

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
inline HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type) { return FindResourceA(module, name, type); }
// The data stays valid while the module is loaded; LockResource gives its
// address, SizeofResource its size. FreeResource does nothing.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

// Copies string `id` into `buffer` (cut at `size` - 1 bytes on a character
// boundary, NUL-terminated); returns its length in bytes, 0 when there is no
// such string (ERROR_RESOURCE_NAME_NOT_FOUND). With `size` 0 the buffer
// receives a pointer to the read-only text and the result is its length.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
inline int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  return LoadStringA(instance, id, buffer, size);
}

namespace vistrel::win32::res {

inline constexpr char kPackMagic[8] = {'V', 'R', 'E', 'S', 'P', 'A', 'K', '1'};
inline constexpr const char* kPackEntry = "VistrelResourcePack";
using PackEntryFn = const unsigned char* (*)(unsigned long* size);

struct Entry {
  std::uint32_t type = 0;
  std::uint32_t id = 0;  // 0: named entry
  std::string name;
  std::vector<unsigned char> data;
};

// The pack bytes of `entries` (the compiler's side).
std::vector<unsigned char> writePack(const std::vector<Entry>& entries);

// A read-only view of one entry inside a pack.
struct EntryView {
  std::uint32_t type = 0;
  std::uint32_t id = 0;
  std::string_view name;
  const unsigned char* data = nullptr;
  std::uint32_t size = 0;
};
// Reads a pack; nullopt when it is cut short or does not start with the magic.
std::optional<std::vector<EntryView>> readPack(const unsigned char* bytes, std::size_t size);

// The program's own resources (FindResource with module null). The bytes
// must outlive every use; registering again replaces them.
void registerProgramResources(const unsigned char* pack, std::size_t size);

// One resource as data, or null: the lookup behind FindResource for the
// loaders of the other resource kinds.
const EntryView* find(HMODULE module, LPCSTR name, LPCSTR type);

}  // namespace vistrel::win32::res
