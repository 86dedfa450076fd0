// IRegistry: the search core library's registry class. One object opens one
// key, reads or writes its values and closes it again; every call goes to the
// registry store of the platform layer (win32/registry.h).
//
// Readings chosen where the library's contract leaves room:
// - The constructor's two arguments select nothing here; they are accepted
//   and ignored.
// - Open's third argument says whether the caller owns the key: true opens it
//   for reading and writing and creates it (with any missing parent keys)
//   when it does not exist yet, so a fresh machine can store "PlaybackMode"
//   under "Software\ORNO"; false opens an existing key for reading only, so
//   lookups of other programs' keys (App Paths, "HQTN") never create them,
//   and a key that does not exist fails to open. Set and Delete on a key
//   opened for reading fail.
// - A text value longer than the caller's buffer is cut to the buffer: at
//   most size-1 bytes, never splitting a UTF-8 character, always followed by
//   a NUL, and the query succeeds. The stored value is not touched, so a
//   caller that writes back what it read loses only what its own buffer could
//   not hold; a 36-character text needs a 37-byte buffer.
// - Query leaves the caller's number or buffer unchanged whenever it fails
//   (key not open, value missing, value of another type). Numbers are
//   REG_DWORD values; texts are REG_SZ or REG_EXPAND_SZ values (not expanded).
// - Failures also set the last-error value to the registry's error code.
#pragma once

#include "win32/registry.h"
#include "win32/types.h"

class IRegistry {
 public:
  IRegistry(int oemCode, bool flag);
  ~IRegistry();
  IRegistry(const IRegistry&) = delete;
  IRegistry& operator=(const IRegistry&) = delete;

  // Opens `key` below `root` (closing any key this object had open); true
  // when the key is open.
  bool Open(HKEY root, const char* key, bool create);

  bool Query(const char* name, DWORD* value);
  bool Query(const char* name, DWORD& value);
  bool Query(const char* name, char* buf, int size);

  // Stores a text (REG_SZ) or a number (REG_DWORD) value.
  bool Set(const char* name, const char* text);
  bool Set(const char* name, DWORD value);
  // Deletes a value; false when it is not there.
  bool Delete(const char* name);

  void Close();

 private:
  HKEY key_ = nullptr;
};
