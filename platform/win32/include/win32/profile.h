// Private-profile (".ini") files: named sections of "key=value" lines.
//
// File names are Windows paths (win32/paths.h); a bare file name, without a
// folder, names a file in the Windows folder C:\Windows, as on Windows.
// Files are read as UTF-8 (a UTF-8 byte-order mark is skipped and kept);
// lines may end in CRLF or LF and be of any length; written lines end in
// CRLF. Every read looks at the file as it is on disk now.
//
// Reading:
// - Section and key names compare without case (as file names do) and with the
//   blanks around them ignored; the first section of a name, and in it the
//   first line of a key, is the one read. Lines before the first section
//   header and lines without '=' hold no keys.
// - A section header is "[" name "]"; the name runs to the last ']' of the
//   line, so names holding ']' (sections named after sites) read back as they
//   were written.
// - A value is the text after the first '=' with the blanks around it
//   removed; one pair of matching quotes (" or ') around the whole value is
//   removed too.
// - Integers (GetPrivateProfileInt): leading blanks, an optional sign and the
//   decimal digits that follow; the first other character ends the number
//   ("55zz" is 55, "0x10" is 0: hexadecimal is not read). A value that does
//   not start with a number reads as 0, an empty value as the default, and a
//   negative number as its 32-bit two's complement.
// - Texts are cut to the buffer: at most nSize-1 bytes, never inside a UTF-8
//   character, NUL-terminated; the result counts the bytes copied. A missing
//   key gives the default without its trailing blanks (a null default is the
//   empty text). A null section lists the section names, a null key the key
//   names of a section: each name NUL-terminated, the list ended by a second
//   NUL; a list that does not fit is cut, ended by two NULs, and the result is
//   nSize-2.
// - GetLastError: ERROR_SUCCESS when the value was found, ERROR_FILE_NOT_FOUND
//   when the file, section or key is missing (the default is used), or the
//   error that kept the file from being read (ERROR_ACCESS_DENIED, ...; the
//   defaults are used then too).
//
// Writing:
// - WritePrivateProfileString creates the file and the section when missing,
//   writes "key=value" (empty values too) into the first section of that name,
//   deletes the key (every line of it, in every section of the name) when the
//   value is null, and every section of the name when the key is null.
// - A change is written as a whole new file (temporary file, fsync, rename)
//   under a lock, so readers never see half a file and two writers lose
//   neither change. A file that exists but cannot be read or written is left
//   as it is and the call fails with the error.
// - Names or values holding a line break, key names holding '=' or starting
//   with '[', and section names holding a line break are refused with
//   ERROR_INVALID_PARAMETER: they would turn into other lines of the file.
#pragma once

#include "win32/errors.h"
#include "win32/types.h"

UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
inline UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, lpFileName);
}

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName);
inline DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                     DWORD nSize, LPCSTR lpFileName) {
  return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
inline BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, lpFileName);
}

// The lines of a section as "key=value" texts (blanks around key and value
// removed, quotes kept), each NUL-terminated, ended by a second NUL; cut like
// the name lists above.
DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
inline DWORD GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  return GetPrivateProfileSectionA(lpAppName, lpReturnedString, nSize, lpFileName);
}

// Replaces every line of a section by the NUL-separated "key=value" texts of
// lpString (ended by an empty text), creating the file and section when
// missing; a null lpString deletes the section.
BOOL WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);
inline BOOL WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  return WritePrivateProfileSectionA(lpAppName, lpString, lpFileName);
}
