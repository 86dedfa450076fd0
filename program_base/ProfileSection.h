// One section of a private profile file written in one step: the file holds
// either every key of the section as it was or every key as written, also
// when the program is killed or the drive fills meanwhile (the profile layer
// replaces the file whole).
#pragma once

#include <afx.h>

#include <string>
#include <utility>
#include <vector>

class CProfileSection {
 public:
  // `keep` true starts from the keys the section holds now, so that keys
  // this writer does not know stay; false starts from an empty section.
  CProfileSection(const char* section, const char* path, bool keep);

  // The key takes `value` where it stands, or comes last when it is new.
  void Set(const char* key, const char* value);
  // The key leaves the section.
  void Remove(const char* key);
  // Writes the section; false (the file as it was) when the write failed.
  bool Write() const;

 private:
  CString m_section, m_path;
  std::vector<std::pair<std::string, std::string>> m_keys;
};

// Tells the user that `what` could not be written and that the earlier
// values stay (the drive may be full).
void ReportProfileWriteFailure(HWND owner, const char* what);
