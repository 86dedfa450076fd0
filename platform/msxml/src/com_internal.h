// Shared pieces of the COM runtime and the DOM objects.
#pragma once

#include <atomic>
#include <string>

#include "ole2.h"

namespace vistrel::msxml {

// Base of every COM object here: a reference count that starts at 1 and
// frees the object at zero, and the live-object count of the test hooks.
class ComObject {
 public:
  ComObject();
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject();

  ULONG addRef() { return ++refs_; }
  ULONG release() {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// A COM object offering one interface (besides IUnknown).
template <class I, const IID* Iid>
class SingleInterface : public ComObject, public I {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, *Iid)) {
      *object = static_cast<I*>(this);
      addRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return addRef(); }
  ULONG Release() override { return release(); }
};

// A new BSTR of the UTF-8 text stored into *out; E_POINTER / E_OUTOFMEMORY.
HRESULT putBstr(BSTR* out, const std::string& utf8);
std::string bstrToUtf8(BSTR text);

// Sets the thread's error information to a description (UTF-8), as a
// failing DOM call leaves it for its caller.
void setErrorDescription(const std::string& utf8);

// The DOM document class behind CLSID_DOMDocument.
HRESULT createDomDocument(REFIID riid, void** object);
bool domClassRegistered();

}  // namespace vistrel::msxml
