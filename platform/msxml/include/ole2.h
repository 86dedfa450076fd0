// COM and OLE as the site configuration reader uses them: apartment
// initialisation, object creation, the counted text BSTR, VARIANT values and
// per-thread error information. IUnknown and the interface identifiers are
// the shared ones of platform/com (unknwn.h).
//
// Apartments: OleInitialize / CoInitialize count per thread; the first call
// on a thread gives S_OK, later ones S_FALSE, and each is taken back by one
// OleUninitialize / CoUninitialize. Objects can only be created on a thread
// that is initialised (CO_E_NOTINITIALIZED otherwise). The one creatable
// class is the XML DOM document (CLSID_DOMDocument, see msxml2.h).
//
// Text: WCHAR is a UTF-16 code unit; a BSTR is a length-prefixed,
// zero-terminated UTF-16 string. Narrow text (the ANSI code page of the
// original platform) is UTF-8 here.
#pragma once

#include "unknwn.h"
#include "win32/types.h"

// {1CF2B120-547D-101B-8E65-08002B2BD119}
inline constexpr IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// Status codes of COM and OLE automation (beyond those in unknwn.h).
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);

// Class contexts of CoCreateInstance (all are served in-process here).
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_MULTITHREADED = 0x0;

HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();
// Creates an object of a registered class; S_OK and *object, or a failure
// and *object null.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object);
// Puts an object into its running state (in-process objects always run).
HRESULT OleRun(IUnknown* object);

// ---- BSTR ------------------------------------------------------------------

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

// A null BSTR counts as the empty text everywhere.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);  // text may be null: zero-filled
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);      // code units
UINT SysStringByteLen(BSTR text);  // bytes

// ---- VARIANT ---------------------------------------------------------------

using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using DOUBLE = double;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    BYTE bVal;
    CHAR cVal;
    SHORT iVal;
    USHORT uiVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

void VariantInit(VARIANT* value);
// Frees what the value owns (a BSTR, an interface reference) and empties it.
HRESULT VariantClear(VARIANT* value);
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts to `type`: to VT_BSTR from the empty value (the empty text), text,
// integers, floating point and booleans ("-1" / "0"); the null value, errors
// and interfaces give DISP_E_TYPEMISMATCH. A value already of `type` is
// copied; other targets give DISP_E_BADVARTYPE. dest may equal src; on
// failure dest is left unchanged.
constexpr USHORT VARIANT_NOVALUEPROP = 0x1;
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE type);

// ---- Error information -----------------------------------------------------

// What a failing call leaves behind for its caller on the same thread.
struct IErrorInfo : IUnknown {
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
};

// Sets (or with null clears) the calling thread's error information.
HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info);
// Hands over the thread's error information and clears it; S_FALSE and null
// when there is none.
HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** info);
