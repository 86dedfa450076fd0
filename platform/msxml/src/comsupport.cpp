// Compiler COM support classes: _com_error, _bstr_t, _variant_t.
#include <cstdio>
#include <cstring>

#include "com_internal.h"
#include "comdef.h"
#include "utf.h"

using namespace vistrel::msxml;

// ---- _com_error ------------------------------------------------------------

_com_error::_com_error(HRESULT hr, IErrorInfo* info, bool addRef) noexcept : hr_(hr), info_(info) {
  // With addRef false the object adopts a reference the caller already holds. Either way the
  // destructor gives back exactly one.
  if (info_ && addRef) info_->AddRef();
}

// The cached message_ is not copied; ErrorMessage rebuilds it from hr_ when asked.
_com_error::_com_error(const _com_error& other) noexcept : hr_(other.hr_), info_(other.info_) {
  if (info_) info_->AddRef();
}

_com_error& _com_error::operator=(const _com_error& other) noexcept {
  if (this != &other) {
    // The new object is referenced before the old one is released, so the count cannot reach zero
    // in between when both errors share one object.
    if (other.info_) other.info_->AddRef();
    if (info_) info_->Release();
    hr_ = other.hr_;
    info_ = other.info_;
    // The cached text belongs to the old hr_ and would otherwise be returned for the new code.
    message_.clear();
  }
  return *this;
}

_com_error::~_com_error() {
  if (info_) info_->Release();
}

// The caller receives a reference of its own and must release it; null means no error object is
// attached.
IErrorInfo* _com_error::ErrorInfo() const noexcept {
  if (info_) info_->AddRef();
  return info_;
}

_bstr_t _com_error::Description() const {
  BSTR description = nullptr;
  // The description already belongs to the caller, so false makes _bstr_t adopt it instead of
  // copying it.
  if (info_ && SUCCEEDED(info_->GetDescription(&description))) return _bstr_t(description, false);
  return _bstr_t();
}

// Listed codes return static text. Others are formatted once into message_, so 0x80070002 gives
// "Unknown error 0x80070002", and that pointer lasts until the object is assigned to or destroyed.
const char* _com_error::ErrorMessage() const noexcept {
  if (message_.empty()) {
    static const struct {
      HRESULT hr;
      const char* text;
    } known[] = {
        {S_OK, "The operation completed successfully."},
        {E_FAIL, "Unspecified error"},
        {E_POINTER, "Invalid pointer"},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {E_INVALIDARG, "The parameter is incorrect."},
        {E_NOINTERFACE, "No such interface supported"},
        {E_NOTIMPL, "Not implemented"},
        {E_UNEXPECTED, "Catastrophic failure"},
        {REGDB_E_CLASSNOTREG, "Class not registered"},
        {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
        {DISP_E_TYPEMISMATCH, "Type mismatch."},
        {DISP_E_BADVARTYPE, "Bad variable type."},
    };
    for (const auto& k : known)
      if (k.hr == hr_) return k.text;
    char text[40];
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(hr_));
    // The method is noexcept, so a failed allocation that escaped from here would end the program.
    try {
      message_ = text;
    } catch (...) {
      return "Unknown error";
    }
  }
  return message_.c_str();
}

void _com_issue_error(HRESULT hr) { throw _com_error(hr); }

void _com_issue_errorex(HRESULT hr, IUnknown*, REFIID) {
  IErrorInfo* info = nullptr;
  // Fetching the thread's error object also clears it from the thread. If none was set, info stays
  // null and the exception carries only hr.
  GetErrorInfo(0, &info);
  throw _com_error(hr, info);
}

// ---- _bstr_t ---------------------------------------------------------------

struct _bstr_t::Data {
  // Freed when the last _bstr_t sharing this block goes away.
  BSTR wide = nullptr;
  std::string narrow;
  // Kept apart from narrow because an empty string is also a valid conversion result.
  bool narrowMade = false;
  explicit Data(BSTR text) : wide(text) {}
  ~Data() { SysFreeString(wide); }
};

namespace {

// The length counts UTF-16 units, not bytes, and embedded NULs are copied too.
BSTR copyOrThrow(const WCHAR* text, UINT length) {
  BSTR copy = SysAllocStringLen(text, length);
  if (!copy) _com_issue_error(E_OUTOFMEMORY);
  return copy;
}

}  // namespace

_bstr_t::_bstr_t(const char* text) {
  // A null pointer leaves data_ empty, so the pointer conversions return null and not an empty
  // string.
  if (!text) return;
  std::u16string wide = toUtf16(text, std::strlen(text));
  data_ = std::make_shared<Data>(copyOrThrow(wide.data(), static_cast<UINT>(wide.size())));
}

_bstr_t::_bstr_t(const WCHAR* text) {
  if (!text) return;
  UINT length = 0;
  while (text[length]) ++length;
  data_ = std::make_shared<Data>(copyOrThrow(text, length));
}

_bstr_t::_bstr_t(BSTR text, bool copy) {
  if (copy) {
    if (text) data_ = std::make_shared<Data>(copyOrThrow(text, SysStringLen(text)));
    return;
  }
  try {
    data_ = std::make_shared<Data>(text);
  } catch (...) {
    // With copy false the string is ours from the moment of the call, so it must be freed even
    // when the shared block cannot be allocated.
    SysFreeString(text);
    throw;
  }
}

_bstr_t& _bstr_t::operator=(const char* text) { return *this = _bstr_t(text); }
_bstr_t& _bstr_t::operator=(const WCHAR* text) { return *this = _bstr_t(text); }

_bstr_t::operator const WCHAR*() const noexcept { return data_ ? data_->wide : nullptr; }

_bstr_t::operator const char*() const {
  if (!data_) return nullptr;
  if (!data_->narrowMade) {
    data_->narrow = bstrToUtf8(data_->wide);
    data_->narrowMade = true;
  }
  return data_->narrow.c_str();
}

UINT _bstr_t::length() const noexcept { return data_ ? SysStringLen(data_->wide) : 0; }
BSTR _bstr_t::GetBSTR() const noexcept { return data_ ? data_->wide : nullptr; }

// With copy false the result is only lent and still belongs to this object; with true the caller
// must free it.
BSTR _bstr_t::copy(bool copy) const {
  if (!data_) return nullptr;
  return copy ? copyOrThrow(data_->wide, length()) : data_->wide;
}

void _bstr_t::Attach(BSTR text) { *this = _bstr_t(text, false); }

BSTR _bstr_t::Detach() noexcept {
  if (!data_) return nullptr;
  // Emptying the block keeps ~Data from freeing the string handed out. Other objects sharing the
  // block see null afterwards.
  BSTR handed = std::exchange(data_->wide, nullptr);
  data_.reset();
  return handed;
}

BSTR* _bstr_t::GetAddress() {
  // A fresh block keeps a write through the returned pointer from changing strings shared with
  // other objects. Whatever is stored there becomes owned by this one.
  data_ = std::make_shared<Data>(nullptr);
  return &data_->wide;
}

bool _bstr_t::operator==(const _bstr_t& other) const noexcept {
  UINT n = length();
  if (n != other.length()) return false;
  // Null and empty strings compare equal, since both have length 0; memcmp is then not given their
  // pointers.
  return n == 0 || std::memcmp(GetBSTR(), other.GetBSTR(), n * sizeof(WCHAR)) == 0;
}

// ---- _variant_t ------------------------------------------------------------

namespace {

void checked(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}

}  // namespace

_variant_t::_variant_t() noexcept { VariantInit(this); }

_variant_t::_variant_t(const _variant_t& other) {
  // VariantCopy clears its destination first, so the fields must hold a valid empty value before
  // the call.
  VariantInit(this);
  checked(VariantCopy(this, &other));
}

_variant_t::_variant_t(const VARIANT& other) {
  VariantInit(this);
  checked(VariantCopy(this, &other));
}

// The raw fields are taken over and the source is emptied, leaving one owner for any string or
// interface inside.
_variant_t::_variant_t(_variant_t&& other) noexcept : VARIANT(other) { VariantInit(&other); }

_variant_t::_variant_t(LONG value) {
  VariantInit(this);
  vt = VT_I4;
  lVal = value;
}

_variant_t::_variant_t(const char* text) : _variant_t(_bstr_t(text)) {}
_variant_t::_variant_t(const WCHAR* text) : _variant_t(_bstr_t(text)) {}

_variant_t::_variant_t(const _bstr_t& text) {
  VariantInit(this);
  vt = VT_BSTR;
  // A null text yields a VT_BSTR holding a null string, not an empty variant.
  bstrVal = text.copy();
}

_variant_t& _variant_t::operator=(const _variant_t& other) {
  checked(VariantCopy(this, &other));
  return *this;
}

_variant_t& _variant_t::operator=(_variant_t&& other) noexcept {
  // Clearing first on a self-move would destroy the value about to be moved.
  if (this != &other) {
    VariantClear(this);
    static_cast<VARIANT&>(*this) = other;
    VariantInit(&other);
  }
  return *this;
}

_variant_t::~_variant_t() { VariantClear(this); }

_variant_t::operator _bstr_t() const {
  if (vt == VT_BSTR) return _bstr_t(bstrVal, true);
  _variant_t text;
  checked(VariantChangeType(&text, this, 0, VT_BSTR));
  // Detaching the temporary hands its converted string to the result, which the temporary's
  // destructor would otherwise free. A VT_I4 of 42 arrives here as "42".
  return _bstr_t(text.Detach().bstrVal, false);
}

void _variant_t::ChangeType(VARTYPE type, const _variant_t* src) {
  // Without a source the value is converted in place.
  checked(VariantChangeType(this, src ? src : this, 0, type));
}

void _variant_t::Clear() { VariantClear(this); }

// The caller becomes responsible for clearing the returned value; this object is left empty.
VARIANT _variant_t::Detach() noexcept {
  VARIANT handed = *this;
  VariantInit(this);
  return handed;
}
