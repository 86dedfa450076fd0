// Resource packs and the lookups over them (FindResource, LoadResource,
// LoadString). See win32/resource.h for the pack form.
#include "win32/resource.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

#include "le_fields.h"
#include "win32/errors.h"

namespace vistrel::win32::res {

namespace {

struct Reader {
  const unsigned char* p;
  std::size_t left;
  bool take(std::size_t n, const unsigned char*& at) {
    if (n > left) return false;
    at = p;
    p += n;
    left -= n;
    return true;
  }
  bool u32(std::uint32_t& v) {
    const unsigned char* b;
    if (!take(4, b)) return false;
    v = le_get32(b);
    return true;
  }
  bool u16(std::uint16_t& v) {
    const unsigned char* b;
    if (!take(2, b)) return false;
    v = le_get16(b);
    return true;
  }
};

// One parsed pack per pack address: modules keep their pack bytes for as
// long as they are loaded, and a reloaded module gets a new entry.
struct PackIndex {
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  std::vector<EntryView> entries;
  // The first entry of each numbered resource by type and id, and the types
  // the pack holds: a string or picture looked up by its number (as the
  // program does for every text it shows) is found without a walk of the
  // whole pack.
  std::unordered_map<std::uint64_t, const EntryView*> numbered;
  std::unordered_set<std::uint32_t> types;
  static std::uint64_t key(std::uint32_t type, std::uint32_t id) { return (std::uint64_t{type} << 32) | id; }
};

std::mutex& lock() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<const unsigned char*, std::unique_ptr<PackIndex>>& indexes() {
  static auto* m = new std::map<const unsigned char*, std::unique_ptr<PackIndex>>;
  return *m;
}
const unsigned char* programPack = nullptr;
std::size_t programPackSize = 0;

// The parsed pack of `module`, or null with the error set.
const PackIndex* packOf(HMODULE module) {
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  if (!module) {
    std::lock_guard<std::mutex> g(lock());
    bytes = programPack;
    size = programPackSize;
  } else {
    SetLastError(ERROR_SUCCESS);
    auto fn = reinterpret_cast<PackEntryFn>(GetProcAddress(module, kPackEntry));
    if (!fn) {
      if (GetLastError() != ERROR_INVALID_HANDLE) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
      return nullptr;
    }
    unsigned long n = 0;
    bytes = fn(&n);
    size = n;
  }
  if (!bytes) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::mutex> g(lock());
  auto& slot = indexes()[bytes];
  if (!slot || slot->size != size) {
    auto parsed = readPack(bytes, size);
    if (!parsed) {
      indexes().erase(bytes);
      SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
      return nullptr;
    }
    slot = std::make_unique<PackIndex>();
    slot->bytes = bytes;
    slot->size = size;
    slot->entries = std::move(*parsed);
    for (const EntryView& e : slot->entries) {
      slot->types.insert(e.type);
      if (e.name.empty()) slot->numbered.emplace(PackIndex::key(e.type, e.id), &e);
    }
  }
  return slot.get();
}

// A resource name or type as an id (MAKEINTRESOURCE or "#123"), or nullopt
// for a text name.
std::optional<std::uint32_t> idOf(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(name));
  if (name[0] == '#' && name[1]) {
    std::uint32_t v = 0;
    for (const char* c = name + 1; *c; ++c) {
      if (*c < '0' || *c > '9') return std::nullopt;
      v = v * 10 + static_cast<std::uint32_t>(*c - '0');
    }
    return v;
  }
  return std::nullopt;
}

bool sameName(std::string_view a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

}  // namespace

std::vector<unsigned char> writePack(const std::vector<Entry>& entries) {
  std::vector<unsigned char> out(std::begin(kPackMagic), std::end(kPackMagic));
  le_append32(out, static_cast<std::uint32_t>(entries.size()));
  for (const auto& e : entries) {
    le_append32(out, e.type);
    le_append32(out, e.id);
    le_append16(out, static_cast<std::uint16_t>(e.name.size()));
    out.insert(out.end(), e.name.begin(), e.name.end());
    le_append32(out, static_cast<std::uint32_t>(e.data.size()));
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  return out;
}

std::optional<std::vector<EntryView>> readPack(const unsigned char* bytes, std::size_t size) {
  if (!bytes || size < sizeof kPackMagic + 4 || std::memcmp(bytes, kPackMagic, sizeof kPackMagic) != 0)
    return std::nullopt;
  Reader r{bytes + sizeof kPackMagic, size - sizeof kPackMagic};
  std::uint32_t count = 0;
  if (!r.u32(count)) return std::nullopt;
  std::vector<EntryView> out;
  out.reserve(std::min<std::size_t>(count, size / 14));
  for (std::uint32_t i = 0; i < count; ++i) {
    EntryView e;
    std::uint16_t nameLen = 0;
    const unsigned char* name = nullptr;
    if (!r.u32(e.type) || !r.u32(e.id) || !r.u16(nameLen) || !r.take(nameLen, name) || !r.u32(e.size) ||
        !r.take(e.size, e.data))
      return std::nullopt;
    e.name = std::string_view(reinterpret_cast<const char*>(name), nameLen);
    out.push_back(e);
  }
  return out;
}

void registerProgramResources(const unsigned char* pack, std::size_t size) {
  std::lock_guard<std::mutex> g(lock());
  programPack = pack;
  programPackSize = size;
}

const EntryView* find(HMODULE module, LPCSTR name, LPCSTR type) {
  if (!name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const PackIndex* pack = packOf(module);
  if (!pack) return nullptr;
  auto typeId = idOf(type);
  if (!typeId) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  auto id = idOf(name);
  if (id) {
    auto it = pack->numbered.find(PackIndex::key(*typeId, *id));
    if (it != pack->numbered.end()) return it->second;
    SetLastError(pack->types.count(*typeId) ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  bool anyOfType = false;
  for (const auto& e : pack->entries) {
    if (e.type != *typeId) continue;
    anyOfType = true;
    if (!e.name.empty() && sameName(e.name, name)) return &e;
  }
  SetLastError(anyOfType ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

}  // namespace vistrel::win32::res

using vistrel::win32::res::EntryView;

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  return reinterpret_cast<HRSRC>(const_cast<EntryView*>(vistrel::win32::res::find(module, name, type)));
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return resource;
}

LPVOID LockResource(HGLOBAL data) {
  if (!data) return nullptr;
  return const_cast<unsigned char*>(static_cast<EntryView*>(data)->data);
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return reinterpret_cast<EntryView*>(resource)->size;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  const EntryView* e = vistrel::win32::res::find(instance, MAKEINTRESOURCEA(id), RT_STRING);
  if (!e) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  if (!buffer) return 0;
  if (size == 0) {
    // Read-only access to the text itself (not NUL-terminated).
    *reinterpret_cast<const char**>(buffer) = reinterpret_cast<const char*>(e->data);
    return static_cast<int>(e->size);
  }
  if (size < 0) return 0;
  std::size_t n = std::min<std::size_t>(e->size, static_cast<std::size_t>(size - 1));
  while (n > 0 && n < e->size && (e->data[n] & 0xC0) == 0x80) --n;
  std::memcpy(buffer, e->data, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}
