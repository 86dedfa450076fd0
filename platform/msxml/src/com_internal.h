// Shared pieces of the COM runtime and the DOM objects.
#pragma once

#include <string>

#include "com/object.h"
#include "ole2.h"

namespace vistrel::msxml {

// Counts the live COM objects here for the test hooks; every object of the
// DOM and the runtime carries one.
class LiveObject {
 protected:
  LiveObject();
  ~LiveObject();
};

// A COM object offering one interface (besides IUnknown).
template <class I, const IID* Iid>
class SingleInterface : public com::ComObject<I, Iid>, private LiveObject {};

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
