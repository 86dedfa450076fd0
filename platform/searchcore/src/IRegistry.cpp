/*
 * Keeps one registry key open and reads, writes and deletes its text and 32-bit values. Open must
 * succeed first, as the other calls return false without a key. Errors from the registry pass
 * through failed(), which leaves their code for GetLastError; the argument checks in Query, Set
 * and Delete return false without setting one.
 */
#include "searchcore/IRegistry.h"

#include <cstring>
#include <vector>

#include "win32/errors.h"
#include "win32/utf8.h"

namespace {

// Registry functions return their error instead of setting the last error, so it is copied there
// for the caller.
bool failed(LSTATUS rc) {
  if (rc == ERROR_SUCCESS) return false;
  SetLastError(static_cast<DWORD>(rc));
  return true;
}


}  // namespace

IRegistry::IRegistry(int oemCode, bool flag) {}

IRegistry::~IRegistry() { Close(); }

bool IRegistry::Open(HKEY root, const char* key, bool create) {
  // The earlier key is closed even when the new one then fails to open.
  Close();
  if (!key) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  HKEY opened = nullptr;
  // Write access is requested only with create; otherwise the key is opened with KEY_READ, which
  // does not include setting or deleting values.
  LSTATUS rc = create ? RegCreateKeyEx(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                                       &opened, nullptr)
                      : RegOpenKeyEx(root, key, 0, KEY_READ, &opened);
  if (failed(rc)) return false;
  key_ = opened;
  return true;
}

bool IRegistry::Query(const char* name, DWORD* value) {
  if (!key_ || !value) return false;
  DWORD type = REG_NONE;
  BYTE data[4];
  DWORD size = sizeof data;
  LSTATUS rc = RegQueryValueEx(key_, name, nullptr, &type, data, &size);
  if (rc == ERROR_SUCCESS && (type != REG_DWORD || size != 4)) rc = static_cast<LSTATUS>(ERROR_INVALID_DATA);
  // A value longer than four bytes, such as a 64-bit number, is reported as invalid data, just
  // like one of the wrong type.
  if (rc == static_cast<LSTATUS>(ERROR_MORE_DATA)) rc = static_cast<LSTATUS>(ERROR_INVALID_DATA);
  if (failed(rc)) return false;
  *value = static_cast<DWORD>(data[0]) | (static_cast<DWORD>(data[1]) << 8) | (static_cast<DWORD>(data[2]) << 16) |
           (static_cast<DWORD>(data[3]) << 24);
  return true;
}

bool IRegistry::Query(const char* name, DWORD& value) { return Query(name, &value); }

bool IRegistry::Query(const char* name, char* buf, int size) {
  if (!key_ || !buf || size <= 0) return false;
  DWORD type = REG_NONE;
  DWORD needed = 0;
  // With no buffer, this call yields only the type and the size to allocate.
  LSTATUS rc = RegQueryValueEx(key_, name, nullptr, &type, nullptr, &needed);
  std::vector<BYTE> data;
  while (rc == ERROR_SUCCESS) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
      rc = static_cast<LSTATUS>(ERROR_INVALID_DATA);
      break;
    }
    data.resize(needed);
    DWORD got = needed;
    rc = RegQueryValueEx(key_, name, nullptr, &type, data.data(), &got);
    if (rc == static_cast<LSTATUS>(ERROR_MORE_DATA)) {  // grew in between: ask again
      needed = got;
      rc = ERROR_SUCCESS;
      continue;
    }
    data.resize(got);
    break;
  }
  // The value may have been replaced between the two calls, so the type is checked again after the
  // read.
  if (rc == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ) rc = static_cast<LSTATUS>(ERROR_INVALID_DATA);
  if (failed(rc)) return false;
  const char* text = reinterpret_cast<const char*>(data.data());
  // Stored text may lack a final zero, so the search for it ends with the data.
  std::size_t length = data.empty() ? 0 : strnlen(text, data.size());
  // One byte of buf stays reserved for the terminator; text that does not fit is cut and the call
  // still succeeds.
  std::size_t n = vistrel::win32::utf8CutLength(text, length, static_cast<std::size_t>(size) - 1);
  if (n) std::memcpy(buf, text, n);
  buf[n] = '\0';
  return true;
}

bool IRegistry::Set(const char* name, const char* text) {
  if (!key_ || !text) return false;
  return !failed(RegSetValueEx(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                               static_cast<DWORD>(std::strlen(text) + 1)));
}

bool IRegistry::Set(const char* name, DWORD value) {
  if (!key_) return false;
  // Low byte first, as Query reassembles it: 0x01020304 is stored as 04 03 02 01.
  const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                        static_cast<BYTE>(value >> 24)};
  return !failed(RegSetValueEx(key_, name, 0, REG_DWORD, data, sizeof data));
}

bool IRegistry::Delete(const char* name) {
  if (!key_) return false;
  return !failed(RegDeleteValue(key_, name));
}

void IRegistry::Close() {
  if (key_) {
    RegCloseKey(key_);
    key_ = nullptr;
  }
}
