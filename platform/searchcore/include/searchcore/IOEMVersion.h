// IOEMVersion: which OEM edition of the recorder series this machine runs.
//
// The code and flag come from the core's own settings in the registry:
// HKLM "Software\ORNO\SearchCore", DWORD "OEMCode" (default 1000, the plain
// edition: the maker's own "ORNO" editions run with codes 1000-1999) and
// DWORD "OEMFlag" (default 0; only its low byte counts). A fresh machine
// therefore starts as the plain edition. The constructor already holds the
// defaults, so a record read without LoadVersion holds them too.
#pragma once

#include "win32/types.h"

class IOEMVersion {
 public:
  static constexpr LONG kDefaultCode = 1000;
  static constexpr BYTE kDefaultFlag = 0;
  static constexpr const char* kKey = "Software\\ORNO\\SearchCore";

  IOEMVersion() = default;
  // Reads the settings; values that are missing keep the defaults. True when
  // the key could be read.
  bool LoadVersion();

  LONG m_nOEMCode = kDefaultCode;
  BYTE m_bOEMFlag = kDefaultFlag;
};
