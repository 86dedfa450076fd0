// A string of the program's resource library as a CString: empty when the
// library has no such string (or no library is loaded).
#pragma once

#include <afxstr.h>

inline CString ResourceString(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}
