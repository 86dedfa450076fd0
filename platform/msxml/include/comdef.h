// Compiler COM support: counted interface references (_com_ptr_t), shared
// BSTR text (_bstr_t), VARIANT values (_variant_t) and the COM error
// exception (_com_error) that failed calls are raised as.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "ole2.h"

class _bstr_t;

// A failed COM call: its status and, when the object supplied one, the
// thread's error information at the time of the failure.
class _com_error {
 public:
  // Takes over one reference to `info` (or adds one when addRef).
  explicit _com_error(HRESULT hr, IErrorInfo* info = nullptr, bool addRef = false) noexcept;
  _com_error(const _com_error& other) noexcept;
  _com_error& operator=(const _com_error& other) noexcept;
  ~_com_error();

  HRESULT Error() const noexcept { return hr_; }
  // A new reference to the error information, or null.
  IErrorInfo* ErrorInfo() const noexcept;
  // The description of the error information; a null text when there is none.
  _bstr_t Description() const;
  // A fixed text for the status ("Unknown error 0x%08X" for codes without one).
  const char* ErrorMessage() const noexcept;

 private:
  HRESULT hr_;
  IErrorInfo* info_;
  mutable std::string message_;
};

// Throws _com_error(hr).
[[noreturn]] void _com_issue_error(HRESULT hr);
// Throws _com_error(hr) with the calling thread's error information, which
// the failing call on `object` left behind.
[[noreturn]] void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID riid);

// Shared, counted BSTR text. Narrow text converts through the ANSI code page
// (UTF-8 here). A default-constructed value is the null text, which reads as
// the empty text.
class _bstr_t {
 public:
  _bstr_t() noexcept = default;
  _bstr_t(const _bstr_t& other) noexcept = default;
  _bstr_t(_bstr_t&& other) noexcept = default;
  _bstr_t(const char* text);
  _bstr_t(const WCHAR* text);
  // copy false: takes over `text`, which the value then frees.
  _bstr_t(BSTR text, bool copy);
  _bstr_t& operator=(const _bstr_t& other) noexcept = default;
  _bstr_t& operator=(_bstr_t&& other) noexcept = default;
  _bstr_t& operator=(const char* text);
  _bstr_t& operator=(const WCHAR* text);
  ~_bstr_t() = default;

  operator const WCHAR*() const noexcept;
  operator const char*() const;
  // Code units.
  UINT length() const noexcept;
  // The held BSTR (still owned by the value), or null.
  BSTR GetBSTR() const noexcept;
  // A new BSTR copy that the caller frees (copy true), or the held one,
  // still owned by the value (copy false).
  BSTR copy(bool copy = true) const;
  void Attach(BSTR text);
  BSTR Detach() noexcept;
  // Empties the value and gives the place for a call to store a new BSTR in.
  BSTR* GetAddress();

  bool operator==(const _bstr_t& other) const noexcept;
  bool operator!=(const _bstr_t& other) const noexcept { return !(*this == other); }
  bool operator!() const noexcept { return length() == 0; }

 private:
  struct Data;
  std::shared_ptr<Data> data_;
};

// A VARIANT that frees what it holds.
class _variant_t : public VARIANT {
 public:
  _variant_t() noexcept;
  _variant_t(const _variant_t& other);
  _variant_t(const VARIANT& other);
  _variant_t(_variant_t&& other) noexcept;
  _variant_t(LONG value);
  _variant_t(const char* text);
  _variant_t(const WCHAR* text);
  _variant_t(const _bstr_t& text);
  _variant_t& operator=(const _variant_t& other);
  _variant_t& operator=(_variant_t&& other) noexcept;
  ~_variant_t();

  // Raises _com_error (DISP_E_TYPEMISMATCH for the null value).
  operator _bstr_t() const;
  // Converts in place (from `src` when given); raises _com_error on failure.
  void ChangeType(VARTYPE type, const _variant_t* src = nullptr);
  void Clear();
  // Hands the held value over and empties this one.
  VARIANT Detach() noexcept;
};

// A counted interface reference. Storing a pointer adds a reference and
// releases the one held before; releasing an empty reference does nothing;
// using an empty reference through -> or * raises _com_error(E_POINTER).
// Storing a reference of another interface queries for this one (and holds
// null when the object does not offer it).
template <class I, const IID* Iid>
class _com_ptr_t {
 public:
  using Interface = I;
  static const IID& GetIID() noexcept { return *Iid; }

  _com_ptr_t() noexcept = default;
  _com_ptr_t(std::nullptr_t) noexcept {}
  _com_ptr_t(I* p) noexcept : p_(p) { addRef(); }
  _com_ptr_t(I* p, bool addReference) noexcept : p_(p) {
    if (addReference) addRef();
  }
  _com_ptr_t(const _com_ptr_t& other) noexcept : p_(other.p_) { addRef(); }
  _com_ptr_t(_com_ptr_t&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class Q, const IID* QIid>
  _com_ptr_t(const _com_ptr_t<Q, QIid>& other) noexcept {
    queryFrom(other.GetInterfacePtr());
  }
  ~_com_ptr_t() { Release(); }

  _com_ptr_t& operator=(I* p) noexcept {
    if (p) p->AddRef();
    I* old = std::exchange(p_, p);
    if (old) old->Release();
    return *this;
  }
  _com_ptr_t& operator=(const _com_ptr_t& other) noexcept { return *this = other.p_; }
  _com_ptr_t& operator=(_com_ptr_t&& other) noexcept {
    if (this != &other) {
      I* old = std::exchange(p_, std::exchange(other.p_, nullptr));
      if (old) old->Release();
    }
    return *this;
  }
  _com_ptr_t& operator=(std::nullptr_t) noexcept {
    Release();
    return *this;
  }
  template <class Q, const IID* QIid>
  _com_ptr_t& operator=(const _com_ptr_t<Q, QIid>& other) noexcept {
    I* old = std::exchange(p_, nullptr);
    queryFrom(other.GetInterfacePtr());
    if (old) old->Release();
    return *this;
  }

  HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept {
    Release();
    void* object = nullptr;
    HRESULT hr = CoCreateInstance(clsid, outer, context, *Iid, &object);
    if (SUCCEEDED(hr)) p_ = static_cast<I*>(object);
    return hr;
  }

  I* operator->() const {
    if (!p_) _com_issue_error(E_POINTER);
    return p_;
  }
  I& operator*() const {
    if (!p_) _com_issue_error(E_POINTER);
    return *p_;
  }
  // Releases what is held and gives the place for a call to store into.
  I** operator&() noexcept {
    Release();
    return &p_;
  }
  operator I*() const noexcept { return p_; }

  I* GetInterfacePtr() const noexcept { return p_; }
  void Attach(I* p) noexcept {
    I* old = std::exchange(p_, p);
    if (old) old->Release();
  }
  I* Detach() noexcept { return std::exchange(p_, nullptr); }
  void Release() noexcept {
    if (I* old = std::exchange(p_, nullptr)) old->Release();
  }
  // A new reference of another interface of the same object.
  HRESULT QueryInterface(REFIID riid, void** object) const noexcept {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!p_) return E_POINTER;
    return p_->QueryInterface(riid, object);
  }

 private:
  void addRef() noexcept {
    if (p_) p_->AddRef();
  }
  template <class Q>
  void queryFrom(Q* other) noexcept {
    void* object = nullptr;
    if (other && SUCCEEDED(other->QueryInterface(*Iid, &object))) p_ = static_cast<I*>(object);
  }

  I* p_ = nullptr;
};

#define _COM_SMARTPTR_TYPEDEF(Interface, iid) using Interface##Ptr = _com_ptr_t<Interface, &iid>

_COM_SMARTPTR_TYPEDEF(IUnknown, IID_IUnknown);
_COM_SMARTPTR_TYPEDEF(IErrorInfo, IID_IErrorInfo);
