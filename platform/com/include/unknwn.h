// The COM basics shared by DirectDraw, DirectSound and the XML DOM:
// interface identifiers, IUnknown and the status codes of interface calls.
#pragma once

#include <cstring>

#include "win32/types.h"

// Interface and class identifiers.
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Status codes of interface calls (beyond those in win32/types.h).
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

// A status code from its severity (1 failure, 0 success), facility and code.
constexpr HRESULT MAKE_HRESULT(unsigned severity, unsigned facility, unsigned code) {
  return static_cast<HRESULT>((severity & 1u) << 31 | (facility & 0x7FFu) << 16 | (code & 0xFFFFu));
}

// An HRESULT in the Win32 facility for a system error code.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD code) { return code == 0 ? S_OK : MAKE_HRESULT(1, 7, code); }

// The base of every interface. Reference counts start at 1 for the pointer
// a creating call hands out; Release frees the object at zero.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};
using LPUNKNOWN = IUnknown*;
