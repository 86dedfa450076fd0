// The Reg* functions over the file-backed hives of registry_store.
#include "win32/registry.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "registry_store.h"
#include "win32/errors.h"
#include "win32/utf8.h"

namespace reg = vistrel::win32::registry;

namespace {

constexpr REGSAM kAllRights = KEY_ALL_ACCESS | KEY_WOW64_64KEY | KEY_WOW64_32KEY;

struct KeyRef {
  int root = 0;        // 0 HKEY_CURRENT_USER, 1 HKEY_LOCAL_MACHINE
  std::string folded;  // folded full path, "" for the root
  REGSAM access = 0;
};

struct HandleTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, KeyRef> keys;
  std::uintptr_t next = 0x1000;
};

HandleTable& handles() {
  static auto* t = new HandleTable;
  return *t;
}

int predefinedRoot(HKEY h) {
  if (h == HKEY_CURRENT_USER) return 0;
  if (h == HKEY_LOCAL_MACHINE) return 1;
  return -1;
}

LONG resolve(HKEY h, KeyRef& out) {
  int root = predefinedRoot(h);
  if (root >= 0) {
    out = KeyRef{root, std::string(), kAllRights};
    return ERROR_SUCCESS;
  }
  auto& t = handles();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.keys.find(reinterpret_cast<std::uintptr_t>(h));
  if (it == t.keys.end()) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  out = it->second;
  return ERROR_SUCCESS;
}

HKEY newHandle(KeyRef ref) {
  auto& t = handles();
  std::lock_guard<std::mutex> g(t.lock);
  std::uintptr_t value = t.next;
  t.next += 4;
  t.keys.emplace(value, std::move(ref));
  return reinterpret_cast<HKEY>(value);
}

REGSAM grantedRights(REGSAM desired) {
  if (desired & MAXIMUM_ALLOWED) return kAllRights;
  return desired;
}

// Appends a relative key path to a folded base path. A trailing backslash is
// accepted; a leading one or an empty component is refused.
LONG joinPath(const std::string& base, LPCSTR sub, std::string& folded, std::vector<std::string>* names) {
  folded = base;
  if (!sub || !*sub) return ERROR_SUCCESS;
  std::string_view s(sub);
  if (s.front() == '\\') return static_cast<LONG>(ERROR_BAD_PATHNAME);
  if (s.back() == '\\') s.remove_suffix(1);
  std::size_t pos = 0;
  while (true) {
    std::size_t end = s.find('\\', pos);
    std::string_view name = s.substr(pos, end == std::string_view::npos ? end : end - pos);
    if (name.empty()) return static_cast<LONG>(ERROR_BAD_PATHNAME);
    // An over-long form or a surrogate could fold into a separator.
    if (!vistrel::win32::validUtf8(name)) return static_cast<LONG>(ERROR_INVALID_NAME);
    if (!folded.empty()) folded += '\\';
    folded += reg::foldName(name);
    if (names) names->emplace_back(name);
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return ERROR_SUCCESS;
}

// The folded path of every direct sub-key of `folded`, in name order.
std::vector<const reg::Tree::value_type*> subKeys(const reg::Tree& tree, const std::string& folded) {
  std::vector<const reg::Tree::value_type*> out;
  std::string prefix = folded.empty() ? std::string() : folded + '\\';
  for (auto it = tree.lower_bound(prefix); it != tree.end(); ++it) {
    const std::string& p = it->first;
    if (p.compare(0, prefix.size(), prefix) != 0) break;
    if (p.size() == prefix.size()) continue;  // the root itself
    if (p.find('\\', prefix.size()) == std::string::npos) out.push_back(&*it);
  }
  return out;
}

bool hasSubKeys(const reg::Tree& tree, const std::string& folded) {
  if (folded.empty()) return tree.size() > 1;
  std::string prefix = folded + '\\';
  auto it = tree.lower_bound(prefix);
  return it != tree.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

// Resolves a handle that must hold `right` (0: any handle).
LONG resolveWith(HKEY h, REGSAM right, KeyRef& ref) {
  LONG rc = resolve(h, ref);
  if (rc == ERROR_SUCCESS && right && !(ref.access & right)) rc = static_cast<LONG>(ERROR_ACCESS_DENIED);
  return rc;
}

// Resolves a handle and the folded path of a sub-key below it.
LONG resolveSub(HKEY h, LPCSTR sub, REGSAM right, KeyRef& base, std::string& folded,
                std::vector<std::string>* names = nullptr) {
  LONG rc = resolveWith(h, right, base);
  return rc == ERROR_SUCCESS ? joinPath(base.folded, sub, folded, names) : rc;
}

// A handle's key as its hive holds it now.
struct KeyView {
  KeyRef ref;
  std::shared_ptr<const reg::Tree> tree;
  const reg::KeyNode* node = nullptr;
};

// Reads the handle's hive and checks that its key still exists.
LONG readKey(const KeyRef& ref, KeyView& view) {
  view.ref = ref;
  LONG rc = reg::hive(ref.root)->snapshot(view.tree);
  if (rc != ERROR_SUCCESS) return rc;
  auto it = view.tree->find(ref.folded);
  if (it == view.tree->end()) return static_cast<LONG>(ERROR_KEY_DELETED);
  view.node = &it->second;
  return ERROR_SUCCESS;
}

LONG readKey(HKEY h, REGSAM right, KeyView& view) {
  KeyRef ref;
  LONG rc = resolveWith(h, right, ref);
  return rc == ERROR_SUCCESS ? readKey(ref, view) : rc;
}

std::string_view valueName(LPCSTR name) { return name ? std::string_view(name) : std::string_view(); }

}  // namespace

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  *phkResult = nullptr;
  KeyRef base;
  std::string folded;
  KeyView view;
  LONG rc = resolveSub(hKey, lpSubKey, 0, base, folded);
  if (rc == ERROR_SUCCESS) rc = readKey(base, view);
  if (rc != ERROR_SUCCESS) return rc;
  if (!view.tree->count(folded)) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  *phkResult = newHandle(KeyRef{base.root, folded, grantedRights(samDesired)});
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return RegOpenKeyExA(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                        const LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!phkResult) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  *phkResult = nullptr;
  KeyRef base;
  std::string folded;
  std::vector<std::string> names;
  LONG rc = resolveSub(hKey, lpSubKey, KEY_CREATE_SUB_KEY, base, folded, &names);
  if (rc != ERROR_SUCCESS) return rc;

  DWORD disposition = REG_OPENED_EXISTING_KEY;
  auto create = [&](reg::Tree& tree, bool& changed) -> LONG {
    if (!tree.count(base.folded)) return static_cast<LONG>(ERROR_KEY_DELETED);
    reg::ensureKey(tree, base.folded, names, changed);
    if (changed) disposition = REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
  };
  // Opening a key that exists writes nothing: look first without the lock.
  KeyView view;
  if ((rc = readKey(base, view)) != ERROR_SUCCESS) return rc;
  if (!view.tree->count(folded)) {
    if ((rc = reg::hive(base.root)->modify(create)) != ERROR_SUCCESS) return rc;
  }
  *phkResult = newHandle(KeyRef{base.root, folded, grantedRights(samDesired)});
  if (lpdwDisposition) *lpdwDisposition = disposition;
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, phkResult,
                         nullptr);
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
  if (lpData && !lpcbData) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  KeyView view;
  LONG rc = readKey(hKey, KEY_QUERY_VALUE, view);
  if (rc != ERROR_SUCCESS) return rc;
  const reg::Value* v = view.node->findValue(valueName(lpValueName));
  if (!v) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  if (lpType) *lpType = v->type;
  DWORD size = static_cast<DWORD>(v->data.size());
  if (!lpcbData) return ERROR_SUCCESS;
  if (lpData) {
    if (*lpcbData < size) {
      *lpcbData = size;
      return static_cast<LONG>(ERROR_MORE_DATA);
    }
    if (size) std::memcpy(lpData, v->data.data(), size);
  }
  *lpcbData = size;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
  if (lpData && !lpcbData) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(hKey, lpSubKey, 0, KEY_QUERY_VALUE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  DWORD type = REG_NONE;
  DWORD size = 0;
  rc = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size);
  std::vector<BYTE> data;
  if (rc == ERROR_SUCCESS) {
    data.resize(size);
    rc = RegQueryValueExA(key, nullptr, nullptr, &type, data.data(), &size);
    data.resize(size);
  }
  RegCloseKey(key);
  if (rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND)) {
    // No default value: the empty text.
    rc = ERROR_SUCCESS;
    type = REG_SZ;
    data.clear();
  }
  if (rc != ERROR_SUCCESS) return rc;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return static_cast<LONG>(ERROR_INVALID_DATA);
  if (data.empty() || data.back() != 0) data.push_back(0);
  LONG needed = static_cast<LONG>(data.size());
  if (!lpcbData) return ERROR_SUCCESS;
  if (lpData) {
    if (*lpcbData < needed) {
      *lpcbData = needed;
      return static_cast<LONG>(ERROR_MORE_DATA);
    }
    std::memcpy(lpData, data.data(), data.size());
  }
  *lpcbData = needed;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  KeyRef ref;
  LONG rc = resolveWith(hKey, KEY_SET_VALUE, ref);
  if (rc != ERROR_SUCCESS) return rc;
  std::string name(valueName(lpValueName));
  // A value set to what it holds changes nothing: the hive as it stands is
  // read, neither locked nor copied (the program publishes a state per
  // picture it shows, mostly the same one).
  {
    KeyView view;
    if (readKey(ref, view) == ERROR_SUCCESS) {
      const reg::Value* v = view.node->findValue(name);
      if (v && v->type == dwType && v->data.size() == cbData &&
          (cbData == 0 || std::memcmp(v->data.data(), lpData, cbData) == 0))
        return ERROR_SUCCESS;
    }
  }
  std::vector<BYTE> data(lpData, lpData + cbData);
  return reg::hive(ref.root)->modify([&](reg::Tree& tree, bool& changed) -> LONG {
    auto it = tree.find(ref.folded);
    if (it == tree.end()) return static_cast<LONG>(ERROR_KEY_DELETED);
    reg::Value* v = it->second.findValue(name);
    if (!v) {
      it->second.values.push_back(reg::Value{name, dwType, data});
      changed = true;
    } else if (v->type != dwType || v->data != data) {
      v->type = dwType;
      v->data = data;
      changed = true;
    }
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  KeyRef ref;
  LONG rc = resolveWith(hKey, KEY_SET_VALUE, ref);
  if (rc != ERROR_SUCCESS) return rc;
  std::string_view name = valueName(lpValueName);
  return reg::hive(ref.root)->modify([&](reg::Tree& tree, bool& changed) -> LONG {
    auto it = tree.find(ref.folded);
    if (it == tree.end()) return static_cast<LONG>(ERROR_KEY_DELETED);
    auto& values = it->second.values;
    for (auto v = values.begin(); v != values.end(); ++v) {
      if (reg::sameName(v->name, name)) {
        values.erase(v);
        changed = true;
        return ERROR_SUCCESS;
      }
    }
    return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  });
}

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  KeyRef base;
  std::string folded;
  LONG rc = resolveSub(hKey, lpSubKey, 0, base, folded);
  if (rc != ERROR_SUCCESS) return rc;
  if (folded.empty()) return static_cast<LONG>(ERROR_ACCESS_DENIED);  // a root is not deleted
  return reg::hive(base.root)->modify([&](reg::Tree& tree, bool& changed) -> LONG {
    if (!tree.count(base.folded)) return static_cast<LONG>(ERROR_KEY_DELETED);
    auto it = tree.find(folded);
    if (it == tree.end()) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    if (hasSubKeys(tree, folded)) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    tree.erase(it);
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegCloseKey(HKEY hKey) {
  if (predefinedRoot(hKey) >= 0) return ERROR_SUCCESS;
  auto& t = handles();
  std::lock_guard<std::mutex> g(t.lock);
  return t.keys.erase(reinterpret_cast<std::uintptr_t>(hKey)) ? ERROR_SUCCESS : static_cast<LONG>(ERROR_INVALID_HANDLE);
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
                      LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  KeyView view;
  LONG rc = readKey(hKey, KEY_ENUMERATE_SUB_KEYS, view);
  if (rc != ERROR_SUCCESS) return rc;
  auto subs = subKeys(*view.tree, view.ref.folded);
  if (dwIndex >= subs.size()) return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
  const std::string& name = subs[dwIndex]->second.name;
  if (*lpcchName <= name.size()) return static_cast<LONG>(ERROR_MORE_DATA);
  std::memcpy(lpName, name.c_str(), name.size() + 1);
  *lpcchName = static_cast<DWORD>(name.size());
  if (lpClass && lpcchClass && *lpcchClass > 0) {
    lpClass[0] = '\0';
    *lpcchClass = 0;
  }
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  KeyView view;
  LONG rc = readKey(hKey, KEY_QUERY_VALUE, view);
  if (rc != ERROR_SUCCESS) return rc;
  if (dwIndex >= view.node->values.size()) return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
  const reg::Value& v = view.node->values[dwIndex];
  if (*lpcchValueName <= v.name.size()) return static_cast<LONG>(ERROR_MORE_DATA);
  DWORD size = static_cast<DWORD>(v.data.size());
  if (lpData && *lpcbData < size) {
    *lpcbData = size;
    return static_cast<LONG>(ERROR_MORE_DATA);
  }
  std::memcpy(lpValueName, v.name.c_str(), v.name.size() + 1);
  *lpcchValueName = static_cast<DWORD>(v.name.size());
  if (lpType) *lpType = v.type;
  if (lpData && size) std::memcpy(lpData, v.data.data(), size);
  if (lpcbData) *lpcbData = size;
  return ERROR_SUCCESS;
}
