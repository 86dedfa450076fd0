// Reading one integer from the recorder's private ini files (record.ini,
// www.ini).
#pragma once

#include "win32/types.h"

// The integer of `key` in `section` of the file at `fullPath`
// ("C:\record.ini", "C:\www.ini"), or `defaultValue` when the file, the key
// or a number there is missing. On the OEM edition 1006 (OEM flag clear) the
// file is instead `fileName` ("\record.ini") appended to the install folder
// (HKLM "Software\ORNO" value "InstallPath"); when that folder cannot be read
// or is too long for a path, the default is returned.
UINT GetRecordIniInt(const char* section, const char* key, int defaultValue, const char* fullPath,
                     const char* fileName);
