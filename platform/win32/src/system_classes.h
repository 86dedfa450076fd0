// The window classes every process has from the start: standard controls,
// common controls and the dialog class. Their window procedures live in the
// layers above the windows layer; each of those layers hands its table over
// when the program starts, and the windows layer registers the entries as
// system classes.
#pragma once

#include <cstddef>

#include "win32/user.h"

namespace vistrel::win32::user {

struct SystemClass {
  const char* name;
  UINT style;
  WNDPROC proc;
  int wndExtra;
  LPCSTR cursor;
};

// Registers `count` system classes. Safe before and after the first window
// is made; later entries of the same name are ignored.
void addSystemClasses(const SystemClass* classes, std::size_t count);

}  // namespace vistrel::win32::user
