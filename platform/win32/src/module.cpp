// Modules: our own shared objects loaded by their Windows file names, and the
// built-in modules that stand in for system libraries.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "process_internal.h"
#include "win32/paths.h"
#include "win32/process.h"
#include "win32/system.h"

namespace vistrel::win32 {
namespace {

std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool endsWith(const std::string& s, const char* tail) {
  std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string leafOf(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A built-in module's name as it is compared: lower case, no folder, no
// ".dll".
std::string builtinKey(const std::string& name) {
  std::string key = lowered(leafOf(name));
  if (endsWith(key, ".dll")) key.resize(key.size() - 4);
  return key;
}

struct Module {
  HMODULE handle = nullptr;  // image start, or this record for a built-in one
  std::string hostPath;      // the file (empty for a built-in module)
  void* library = nullptr;   // dlopen handle
  int references = 0;
  bool builtin = false;
  std::string builtinName;
  std::vector<BuiltinLookup> lookups;
};

struct ModuleTable {
  std::recursive_mutex lock;  // module constructors may load modules
  std::vector<std::unique_ptr<Module>> modules;

  Module* byHandle(HMODULE h) {
    for (auto& m : modules)
      if (m->handle == h) return m.get();
    return nullptr;
  }
  Module* byPath(const std::string& host) {
    for (auto& m : modules)
      if (!m->builtin && m->hostPath == host) return m.get();
    return nullptr;
  }
  Module* builtin(const std::string& key) {
    for (auto& m : modules)
      if (m->builtin && m->builtinName == key) return m.get();
    return nullptr;
  }
  Module* addBuiltin(const std::string& key) {
    auto m = std::make_unique<Module>();
    m->builtin = true;
    m->builtinName = key;
    m->handle = reinterpret_cast<HMODULE>(m.get());
    modules.push_back(std::move(m));
    return modules.back().get();
  }
};

ModuleTable& table() {
  static auto* t = [] {
    auto* created = new ModuleTable;
    created->addBuiltin("kernel32");
    created->addBuiltin("ntdll");
    return created;
  }();
  return *t;
}

// ---- images the dynamic linker holds ---------------------------------------

struct Image {
  std::string path;  // host path ("" when it has none)
  HMODULE base = nullptr;
};

HMODULE baseOfAddress(const void* address) {
  Dl_info info{};
  if (!::dladdr(address, &info) || !info.dli_fbase) return nullptr;
  return reinterpret_cast<HMODULE>(info.dli_fbase);
}

// Every loaded image; the program comes first.
std::vector<Image> loadedImages() {
  std::vector<Image> images;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        auto* out = static_cast<std::vector<Image>*>(data);
        Image image;
        image.base = baseOfAddress(info->dlpi_phdr);
        image.path = out->empty() ? programHostPath() : (info->dlpi_name ? info->dlpi_name : "");
        if (image.base) out->push_back(image);
        return 0;
      },
      &images);
  return images;
}

HMODULE programModule() {
  static const HMODULE program = [] {
    auto images = loadedImages();
    return images.empty() ? nullptr : images.front().base;
  }();
  return program;
}

std::string realPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// ---- names -----------------------------------------------------------------

// Checks a module name as LoadLibrary takes it; 0 when it is usable.
DWORD checkName(const char* name) {
  if (!name || !*name) return ERROR_INVALID_PARAMETER;
  std::size_t length = std::strlen(name);
  if (length >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 32 || std::strchr("<>\"|?*", c) || (c == ':' && i != 1)) return ERROR_INVALID_NAME;
  }
  std::string leaf = leafOf(name);
  if (leaf.empty() || leaf == "." || leaf == "..") return ERROR_INVALID_NAME;
  return 0;
}

// The host file names that a module name stands for (see process.h). A
// name without an extension means "name.dll" to LoadLibrary; looking up a
// loaded module (`asWritten`) it may also be the file's own name, as for a
// program without an extension.
std::vector<std::string> fileNames(const std::string& leaf, bool asWritten) {
  std::size_t dot = leaf.rfind('.');
  std::string stem = dot == std::string::npos ? leaf : leaf.substr(0, dot);
  std::string ext = dot == std::string::npos ? ".dll" : lowered(leaf.substr(dot));
  std::vector<std::string> names;
  if (ext == ".dll")
    names = {"lib" + stem + ".so", stem + ".so", stem + ".dll"};
  else if (ext == ".so")
    names = {leaf, "lib" + leaf};
  else if (ext == ".exe")
    names = {leaf, stem};
  else
    names = {leaf};
  if (asWritten && dot == std::string::npos) names.push_back(leaf);
  return names;
}

bool isFile(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folders searched for a name without a folder, as Windows paths.
std::vector<std::string> searchFolders() {
  std::vector<std::string> folders;
  std::string own, lib;
  std::string hostOwn = programFolder();
  if (toWindowsPath(hostOwn, own)) folders.push_back(own);
  if (!hostOwn.empty() && toWindowsPath(realPath(hostOwn + "/../lib"), lib)) folders.push_back(lib);
  folders.push_back("C:\\WINDOWS\\system32");
  std::string current = currentFolder();
  if (!current.empty()) folders.push_back(current);
  return folders;
}

// The host file of a module name; false with ERROR_MOD_NOT_FOUND when there
// is none.
bool findModuleFile(const std::string& name, bool asWritten, std::string& host, DWORD& error) {
  std::size_t slash = name.find_last_of("\\/");
  std::vector<std::string> folders;
  std::string leaf = name;
  if (slash != std::string::npos) {
    folders.push_back(name.substr(0, slash == 0 ? 1 : slash));
    leaf = name.substr(slash + 1);
  } else if (name.size() > 2 && name[1] == ':') {
    folders.push_back(name.substr(0, 2));  // "X:name": the drive's current folder
    leaf = name.substr(2);
  } else {
    folders = searchFolders();
  }
  for (const auto& folder : folders) {
    for (const auto& file : fileNames(leaf, asWritten)) {
      std::string windowsPath = folder + (folder.back() == '\\' || folder.back() == '/' || folder.back() == ':' ? "" : "\\") + file;
      std::string candidate;
      if (toHostPath(windowsPath, candidate) && isFile(candidate)) {
        host = realPath(candidate);
        return true;
      }
    }
  }
  error = ERROR_MOD_NOT_FOUND;
  return false;
}

// A module the program did not load through LoadLibrary: the image whose
// file has one of the names, or the given host path.
const Image* findImage(const std::vector<Image>& images, const std::string& host,
                       const std::vector<std::string>& names) {
  for (const Image& image : images) {
    if (image.path.empty()) continue;
    if (!host.empty()) {
      if (realPath(image.path) == host) return &image;
      continue;
    }
    std::string leaf = lowered(leafOf(image.path));
    for (const auto& n : names)
      if (leaf == lowered(n)) return &image;
  }
  return nullptr;
}

// GetModuleFileName's buffer rule: the text cut to fit, always NUL-ended;
// `size` and ERROR_INSUFFICIENT_BUFFER when it was cut.
template <class C>
DWORD copyOut(const std::basic_string<C>& text, C* buffer, DWORD size) {
  if (size == 0 || !buffer) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (text.size() < size) {
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(C));
    return static_cast<DWORD>(text.size());
  }
  std::memcpy(buffer, text.data(), (size - 1) * sizeof(C));
  buffer[size - 1] = C{};
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

// The Windows path of a module's file; false with SetLastError.
bool moduleWindowsPath(HMODULE module, std::string& path) {
  std::string host;
  if (!module || module == programModule()) {
    host = programHostPath();
  } else {
    auto& t = table();
    std::lock_guard<std::recursive_mutex> g(t.lock);
    if (Module* m = t.byHandle(module)) {
      if (m->builtin) {
        path = "C:\\WINDOWS\\system32\\" + m->builtinName + ".dll";
        return true;
      }
      host = m->hostPath;
    }
  }
  if (host.empty()) {
    for (const auto& image : loadedImages())
      if (image.base == module && !image.path.empty()) host = image.path;
  }
  if (host.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
  }
  return toWindowsPath(realPath(host), path);
}

}  // namespace

void registerBuiltinModule(const std::string& name, BuiltinLookup lookup) {
  auto& t = table();
  std::lock_guard<std::recursive_mutex> g(t.lock);
  std::string key = builtinKey(name);
  Module* m = t.builtin(key);
  if (!m) m = t.addBuiltin(key);
  if (lookup) m->lookups.push_back(std::move(lookup));
}

}  // namespace vistrel::win32

namespace w = vistrel::win32;

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (DWORD bad = w::checkName(fileName)) {
    SetLastError(bad);
    return nullptr;
  }
  const std::string name = fileName;
  auto& t = w::table();
  {
    std::lock_guard<std::recursive_mutex> g(t.lock);
    if (!w::hasFolderPart(name)) {
      if (w::Module* m = t.builtin(w::builtinKey(name))) {
        ++m->references;
        return m->handle;
      }
    }
  }
  std::string host;
  DWORD error = 0;
  if (!w::findModuleFile(name, false, host, error)) {
    SetLastError(error);
    return nullptr;
  }
  {
    std::lock_guard<std::recursive_mutex> g(t.lock);
    if (w::Module* m = t.byPath(host)) {
      ++m->references;
      return m->handle;
    }
  }
  // Loaded without the table's lock: the library's constructors may load
  // others, and the dynamic linker has a lock of its own.
  ::dlerror();
  void* library = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    // A library that needs another that is missing is "not found", as on
    // Windows; anything else is not a library we can load.
    bool missing = why && std::strstr(why, "cannot open shared object file") && !std::strstr(why, host.c_str());
    SetLastError(missing ? ERROR_MOD_NOT_FOUND : ERROR_BAD_FORMAT);
    return nullptr;
  }
  link_map* map = nullptr;
  HMODULE base = nullptr;
  if (::dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map) base = w::baseOfAddress(map->l_ld);
  if (!base) {
    ::dlclose(library);
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> g(t.lock);
  if (w::Module* m = t.byPath(host)) {  // another thread was quicker
    ++m->references;
    ::dlclose(library);
    return m->handle;
  }
  auto m = std::make_unique<w::Module>();
  m->handle = base;
  m->hostPath = host;
  m->library = library;
  m->references = 1;
  t.modules.push_back(std::move(m));
  return base;
}

BOOL FreeLibrary(HMODULE module) {
  auto& t = w::table();
  void* library = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(t.lock);
    w::Module* m = module ? t.byHandle(module) : nullptr;
    if (!m) {
      // The program and images the dynamic linker loaded by itself stay.
      for (const auto& image : w::loadedImages())
        if (module && image.base == module) return TRUE;
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (m->builtin) {
      if (m->references > 0) --m->references;
      return TRUE;
    }
    if (--m->references > 0) return TRUE;
    library = m->library;
    for (auto it = t.modules.begin(); it != t.modules.end(); ++it) {
      if (it->get() == m) {
        t.modules.erase(it);
        break;
      }
    }
  }
  ::dlclose(library);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (reinterpret_cast<std::uintptr_t>(procName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);  // ordinals are not supported
    return nullptr;
  }
  void* symbol = nullptr;
  bool known = false;
  if (!module || module == w::programModule()) {
    known = true;
    if (void* self = ::dlopen(nullptr, RTLD_LAZY)) {
      symbol = ::dlsym(self, procName);
      ::dlclose(self);
    }
  } else {
    auto& t = w::table();
    std::unique_lock<std::recursive_mutex> g(t.lock);
    if (w::Module* m = t.byHandle(module)) {
      known = true;
      if (m->builtin) {
        auto lookups = m->lookups;
        g.unlock();
        for (const auto& lookup : lookups)
          if (FARPROC proc = lookup(procName)) return proc;
      } else {
        symbol = ::dlsym(m->library, procName);
      }
    }
  }
  if (!known) {
    for (const auto& image : w::loadedImages()) {
      if (image.base != module || image.path.empty()) continue;
      known = true;
      if (void* library = ::dlopen(image.path.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        symbol = ::dlsym(library, procName);
        ::dlclose(library);
      }
    }
  }
  if (!known) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  if (!moduleName) return w::programModule();
  if (w::checkName(moduleName)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const std::string name = moduleName;
  std::string host;  // for a name with a folder: its file
  DWORD error = 0;
  if (w::hasFolderPart(name) && !w::findModuleFile(name, true, host, error)) {
    SetLastError(error);
    return nullptr;
  }
  auto names = w::fileNames(w::leafOf(name), true);
  {
    auto& t = w::table();
    std::lock_guard<std::recursive_mutex> g(t.lock);
    if (host.empty()) {
      if (w::Module* m = t.builtin(w::builtinKey(name))) return m->handle;
    }
    for (auto& m : t.modules) {
      if (m->builtin) continue;
      if (!host.empty()) {
        if (m->hostPath == host) return m->handle;
        continue;
      }
      std::string leaf = w::lowered(w::leafOf(m->hostPath));
      for (const auto& n : names)
        if (leaf == w::lowered(n)) return m->handle;
    }
  }
  auto images = w::loadedImages();
  if (const w::Image* image = w::findImage(images, host, names)) return image->base;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  std::string path;
  if (!w::moduleWindowsPath(module, path)) return 0;
  return w::copyOut(path, fileName, size);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  std::string path;
  if (!w::moduleWindowsPath(module, path)) return 0;
  int needed = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), static_cast<int>(path.size()), nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(needed), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), static_cast<int>(path.size()), wide.data(), needed);
  return w::copyOut(wide, fileName, size);
}
