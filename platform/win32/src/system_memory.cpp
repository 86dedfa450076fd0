// Global and local memory blocks. Every block is known to one table, so a
// handle that is not a live block is refused instead of corrupting memory.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "win32/system.h"

namespace {

struct Block {
  void* data = nullptr;
  SIZE_T size = 0;
  bool moveable = false;
  DWORD locks = 0;
};

// A fixed block's handle is its data's address; a moveable block's handle is
// the address of its own small token allocation. Both are addresses of live
// allocations, so no two blocks share a handle.
struct BlockTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, Block> blocks;  // by handle value
};

BlockTable& blocks() {
  static auto* t = new BlockTable;
  return *t;
}

// The live block of a handle (the table's lock held); null with
// ERROR_INVALID_HANDLE.
Block* find(BlockTable& t, HGLOBAL h) {
  auto it = h ? t.blocks.find(reinterpret_cast<std::uintptr_t>(h)) : t.blocks.end();
  if (it != t.blocks.end()) return &it->second;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

HGLOBAL allocate(UINT flags, SIZE_T bytes) {
  // A zero-byte block still gets its own address.
  void* data = std::malloc(bytes ? bytes : 1);
  void* token = data;
  if (data && (flags & GMEM_MOVEABLE)) token = std::malloc(1);
  if (!data || !token) {
    std::free(data);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & GMEM_ZEROINIT) std::memset(data, 0, bytes ? bytes : 1);
  auto& t = blocks();
  std::lock_guard<std::mutex> g(t.lock);
  t.blocks.emplace(reinterpret_cast<std::uintptr_t>(token), Block{data, bytes, token != data, 0});
  return token;
}

HGLOBAL release(HGLOBAL h) {
  void* data = nullptr;
  {
    auto& t = blocks();
    std::lock_guard<std::mutex> g(t.lock);
    Block* b = find(t, h);
    if (!b) return h;
    data = b->data;
    if (b->moveable) std::free(h);
    t.blocks.erase(reinterpret_cast<std::uintptr_t>(h));
  }
  std::free(data);
  return nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return allocate(flags, bytes); }
HGLOBAL GlobalFree(HGLOBAL block) { return release(block); }
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return allocate(flags, bytes); }
HLOCAL LocalFree(HLOCAL block) { return release(block); }

LPVOID GlobalLock(HGLOBAL h) {
  auto& t = blocks();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = find(t, h);
  if (!b) return nullptr;
  if (b->moveable) ++b->locks;
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL h) {
  auto& t = blocks();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = find(t, h);
  if (!b) return FALSE;
  if (b->moveable && b->locks > 0 && --b->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL h) {
  auto& t = blocks();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = find(t, h);
  return b ? b->size : 0;
}
