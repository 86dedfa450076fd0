// Whether a present device of a device class has a description containing
// a text. The device search belongs to the shell's outside-program helpers;
// the display holds a stand-by definition (no device found) that theirs
// replaces.
#pragma once

#include "win32/types.h"

bool FindMediaDevice(const GUID* deviceClass, const char* text);
