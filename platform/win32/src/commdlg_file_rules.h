// The file dialog's rules apart from its windows: the filter list, name
// matching, folder listings, turning a typed name into a full path, and
// filling the caller's OPENFILENAMEA.
#pragma once

#include <string>
#include <vector>

#include "win32/commdlg.h"

namespace vistrel::win32::commdlg {

struct FilterEntry {
  std::string description;            // "Text Files (*.txt)"
  std::vector<std::string> patterns;  // {"*.txt", "*.log"}
};

// "Text\0*.txt;*.log\0All\0*.*\0\0" -> entries; a description without a
// pattern is dropped. Null or empty gives one entry "*.*".
std::vector<FilterEntry> parseFilter(LPCSTR filter);

// Wildcard match (* and ?) without case. A pattern "*.*" matches every name,
// also one without a dot; "*." matches names without a dot.
bool matchPattern(const std::string& name, const std::string& pattern);
bool matchAny(const std::string& name, const std::vector<std::string>& patterns);

// Names compared without case (ASCII letters), as file names are.
bool lessNoCase(const std::string& a, const std::string& b);
bool equalNoCase(const std::string& a, const std::string& b);

struct FolderEntry {
  std::string name;
  bool folder = false;
  ULONGLONG size = 0;
};

// The entries of a folder (a Windows path): its sub-folders, then the files
// matching one of the patterns, each group sorted by name without case.
// Hidden and system entries are left out unless `showHidden`. False when the
// folder cannot be listed.
bool listFolder(const std::string& folder, const std::vector<std::string>& patterns, bool showHidden,
                std::vector<FolderEntry>& out);

// "E:\a\b" -> "E:\a"; a drive root stays ("E:\").
std::string parentFolder(const std::string& folder);
// folder + "\" + name, without doubling the backslash.
std::string joinPath(const std::string& folder, const std::string& name);
// The folders from the drive root down to `folder`: {"E:\", "E:\a", "E:\a\b"}.
std::vector<std::string> folderChain(const std::string& folder);

// A typed name (bare, relative, or absolute, either slash) against the
// current folder -> a normalised full Windows path; false on a name that is
// not valid (empty, bad characters, no such drive).
bool resolveTypedName(const std::string& folder, const std::string& typed, std::string& full);
// True when the text holds * or ?.
bool hasWildcards(const std::string& text);
// True for characters a file name cannot hold ("<>|\"" and control
// characters; * and ? are wildcards and handled apart).
bool hasBadNameCharacters(const std::string& text);

// The extension of the name part of a path, without the dot ("" when none).
std::string extensionOf(const std::string& path);
// Adds the default extension when the name part has none: the current
// filter's own extension when its first pattern names one ("*.bmp"),
// otherwise `defExt`; nothing when `defExt` is null (as Windows does). A
// trailing dot means "no extension, and none added" and is dropped.
std::string applyDefaultExtension(const std::string& path, LPCSTR defExt, const std::vector<std::string>& patterns);

// Writes the chosen path into the caller's record: lpstrFile (or the size
// needed in its first two bytes and FNERR_BUFFERTOOSMALL), lpstrFileTitle,
// nFileOffset, nFileExtension, nFilterIndex, OFN_EXTENSIONDIFFERENT. Returns
// 0 on success or the extended error.
DWORD fillResult(OPENFILENAMEA& ofn, const std::string& path, DWORD filterIndex);

// The message texts of the dialog's checks.
std::string overwriteQuestion(const std::string& path);
std::string fileNotFoundText(const std::string& path);
std::string pathNotFoundText(const std::string& path);
std::string invalidNameText(const std::string& name);

}  // namespace vistrel::win32::commdlg
