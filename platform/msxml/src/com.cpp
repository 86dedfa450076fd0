// COM runtime: apartment counts, object creation, BSTR, VARIANT and error
// information.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "com_internal.h"
#include "msxml/testing.h"
#include "msxml2.h"
#include "utf.h"

namespace vistrel::msxml {

namespace {

// Shared by all threads, hence atomic; the test hooks read these to find leaks.
std::atomic<long> g_liveObjects{0};
std::atomic<long> g_liveStrings{0};
std::atomic<bool> g_domRegistered{true};

// OleInitialize / CoInitialize calls not yet taken back on this thread.
thread_local int t_apartmentCount = 0;

// Owns one reference for its thread and releases it when the thread ends, so information nobody
// fetched does not leak.
struct ErrorInfoHolder {
  IErrorInfo* info = nullptr;
  ~ErrorInfoHolder() {
    if (info) info->Release();
  }
};
thread_local ErrorInfoHolder t_errorInfo;

// Keeps the description as UTF-8; each getter converts it into a new BSTR that the caller frees.
class ErrorInfo final : public SingleInterface<IErrorInfo, &IID_IErrorInfo> {
 public:
  explicit ErrorInfo(std::string description) : description_(std::move(description)) {}
  HRESULT GetDescription(BSTR* description) override { return putBstr(description, description_); }
  HRESULT GetSource(BSTR* source) override { return putBstr(source, "msxml"); }

 private:
  std::string description_;
};

// Sits directly before the first code unit. Callers hold a pointer just past it, so length and
// free step back by its size.
struct BstrHeader {
  std::uint32_t bytes;
};

// Tests the count before raising it: 0 gives S_OK, 1 and up give S_FALSE.
HRESULT apartmentInit() {
  return t_apartmentCount++ == 0 ? S_OK : S_FALSE;
}

void apartmentUninit() {
  // Stops at 0. A count of -1 would make the next initialisation return S_FALSE and leave the
  // thread at 0, still unable to create objects.
  if (t_apartmentCount > 0) --t_apartmentCount;
}

}  // namespace

LiveObject::LiveObject() { ++g_liveObjects; }
LiveObject::~LiveObject() { --g_liveObjects; }

// An empty text still gives a real BSTR of length 0, so a null result can only mean that the
// allocation failed.
HRESULT putBstr(BSTR* out, const std::string& utf8) {
  if (!out) return E_POINTER;
  std::u16string wide = toUtf16(utf8.data(), utf8.size());
  *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Goes by the stored length and not the terminator, so text after an embedded zero is kept.
std::string bstrToUtf8(BSTR text) { return text ? toUtf8(text, SysStringLen(text)) : std::string(); }

void setErrorDescription(const std::string& utf8) {
  IErrorInfo* info = new (std::nothrow) ErrorInfo(utf8);
  // SetErrorInfo adds its own reference, so the one from creation is dropped afterwards. If the
  // allocation failed, the null clears the slot, and a caller does not get the information of an
  // earlier failure.
  SetErrorInfo(0, info);
  if (info) info->Release();
}

bool domClassRegistered() { return g_domRegistered; }

long liveObjects() { return g_liveObjects; }
long liveStrings() { return g_liveStrings; }
void setDomClassRegistered(bool registered) { g_domRegistered = registered; }

}  // namespace vistrel::msxml

using namespace vistrel::msxml;

// ---- Apartments and objects ------------------------------------------------

HRESULT OleInitialize(LPVOID) { return apartmentInit(); }
void OleUninitialize() { apartmentUninit(); }
HRESULT CoInitialize(LPVOID) { return apartmentInit(); }
HRESULT CoInitializeEx(LPVOID, DWORD) { return apartmentInit(); }
void CoUninitialize() { apartmentUninit(); }

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The order of checks decides the status: an uninitialised thread is reported even for an
  // unknown class, and an unknown class even when an outer object is given.
  if (t_apartmentCount == 0) return CO_E_NOTINITIALIZED;
  // A context with none of the known bits counts as a class that is not registered.
  if (!IsEqualGUID(clsid, CLSID_DOMDocument) || !domClassRegistered() || (context & CLSCTX_ALL) == 0)
    return REGDB_E_CLASSNOTREG;
  if (outer) return CLASS_E_NOAGGREGATION;
  return createDomDocument(riid, object);
}

HRESULT OleRun(IUnknown* object) { return object ? S_OK : E_INVALIDARG; }

// ---- BSTR ------------------------------------------------------------------

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Limits the text to 0x3FFFFFF8 units, so the byte count fits the 32-bit header and adding
  // header and terminator cannot overflow.
  if (length > 0x7FFFFFF0u / sizeof(OLECHAR)) return nullptr;
  std::size_t bytes = std::size_t(length) * sizeof(OLECHAR);
  // Header, text and terminator: for two units 4 + 4 + 2 = 10 bytes.
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(BstrHeader) + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  BstrHeader header{static_cast<std::uint32_t>(bytes)};
  std::memcpy(block, &header, sizeof header);
  auto* units = reinterpret_cast<OLECHAR*>(block + sizeof(BstrHeader));
  if (text)
    std::memcpy(units, text, bytes);
  else
    std::memset(units, 0, bytes);
  // The terminator is not included in the stored byte count.
  units[length] = 0;
  ++g_liveStrings;
  return units;
}

BSTR SysAllocString(const OLECHAR* text) {
  // Null stays null, while an empty text gets a BSTR of its own that must be freed.
  if (!text) return nullptr;
  UINT length = 0;
  while (text[length]) ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  if (!text) return;
  --g_liveStrings;
  // Steps back to the address malloc returned, so only pointers from the two allocation functions
  // may be passed in.
  std::free(reinterpret_cast<unsigned char*>(text) - sizeof(BstrHeader));
}

UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  BstrHeader header;
  std::memcpy(&header, reinterpret_cast<unsigned char*>(text) - sizeof(BstrHeader), sizeof header);
  return header.bytes;
}

// A stored count of 6 bytes is 3 units.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

// ---- VARIANT ---------------------------------------------------------------

void VariantInit(VARIANT* value) {
  // Overwrites without freeing, so it suits raw memory; a value that owns something goes through
  // VariantClear. Zeroing llVal clears the union's 8 bytes.
  if (!value) return;
  value->vt = VT_EMPTY;
  value->wReserved1 = value->wReserved2 = value->wReserved3 = 0;
  value->llVal = 0;
}

HRESULT VariantClear(VARIANT* value) {
  if (!value) return E_INVALIDARG;
  if (value->vt == VT_BSTR)
    SysFreeString(value->bstrVal);
  else if (value->vt == VT_UNKNOWN && value->punkVal)
    value->punkVal->Release();
  // Leaves the value empty, so clearing it again frees nothing twice.
  VariantInit(value);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  // The new text or reference is secured in a local copy before dest is cleared. A failed
  // allocation thus leaves dest as it was, and releasing dest cannot destroy an object that src
  // also holds.
  VARIANT copy = *src;
  if (src->vt == VT_BSTR && src->bstrVal) {
    copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (!copy.bstrVal) return E_OUTOFMEMORY;
  } else if (src->vt == VT_UNKNOWN && src->punkVal) {
    src->punkVal->AddRef();
  }
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT, VARTYPE type) {
  if (!dest || !src) return E_INVALIDARG;
  if (src->vt == type) return VariantCopy(dest, src);
  if (type != VT_BSTR) return DISP_E_BADVARTYPE;
  // Large enough for every case: the longest 64-bit integer takes 20 characters and a terminator.
  char text[64];
  switch (src->vt) {
    case VT_EMPTY: text[0] = 0; break;
    case VT_I1: std::snprintf(text, sizeof text, "%d", int(src->cVal)); break;
    case VT_UI1: std::snprintf(text, sizeof text, "%u", unsigned(src->bVal)); break;
    case VT_I2: std::snprintf(text, sizeof text, "%d", int(src->iVal)); break;
    case VT_UI2: std::snprintf(text, sizeof text, "%u", unsigned(src->uiVal)); break;
    case VT_I4:
    case VT_INT: std::snprintf(text, sizeof text, "%" PRId32, src->lVal); break;
    case VT_UI4:
    case VT_UINT: std::snprintf(text, sizeof text, "%" PRIu32, src->ulVal); break;
    case VT_I8: std::snprintf(text, sizeof text, "%" PRId64, src->llVal); break;
    case VT_UI8: std::snprintf(text, sizeof text, "%" PRIu64, src->ullVal); break;
    // Seven digits suit a float: 0.1f reads as 0.1, where 15 digits would give 0.100000001490116.
    case VT_R4: std::snprintf(text, sizeof text, "%.7g", double(src->fltVal)); break;
    case VT_R8: std::snprintf(text, sizeof text, "%.15g", src->dblVal); break;
    // Any nonzero value reads as -1, so a stored 1 does too.
    case VT_BOOL: std::snprintf(text, sizeof text, "%d", src->boolVal ? -1 : 0); break;
    default: return DISP_E_TYPEMISMATCH;
  }
  BSTR converted = nullptr;
  if (FAILED(putBstr(&converted, text))) return E_OUTOFMEMORY;
  // src is no longer needed once the text is converted, which is why dest may be the same value.
  VariantClear(dest);
  dest->vt = VT_BSTR;
  dest->bstrVal = converted;
  return S_OK;
}

// ---- Error information -----------------------------------------------------

HRESULT SetErrorInfo(DWORD, IErrorInfo* info) {
  // The new reference is added before the old one is released, so setting the object already held
  // does not destroy it.
  if (info) info->AddRef();
  IErrorInfo* old = t_errorInfo.info;
  t_errorInfo.info = info;
  if (old) old->Release();
  return S_OK;
}

HRESULT GetErrorInfo(DWORD, IErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = t_errorInfo.info;
  // The thread's reference passes to the caller without an AddRef, so the slot must be emptied; a
  // second call then gives S_FALSE.
  t_errorInfo.info = nullptr;
  return *info ? S_OK : S_FALSE;
}
