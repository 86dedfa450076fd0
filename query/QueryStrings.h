// A string of the resource library, empty when it has none.
#pragma once

#include <afxstr.h>

inline CString QueryString(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}
