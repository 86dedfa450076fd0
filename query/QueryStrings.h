// A string of the resource library, empty when it has none.
#pragma once

#include <afxresstring.h>

inline CString QueryString(UINT id) { return ResourceString(id); }
