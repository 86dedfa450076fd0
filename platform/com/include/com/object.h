// The one implementation of IUnknown behind every COM object of the
// platform layer.
#pragma once

#include <atomic>

#include "unknwn.h"

namespace vistrel::com {

// A COM object offering interface I: a thread-safe reference count that
// starts at 1 (the pointer the creating call hands out) and deletes the
// object at zero, and QueryInterface answering IID_IUnknown, each of
// `Iids` and whatever `offers` accepts with the same I pointer.
template <class I, const IID*... Iids>
class ComObject : public I {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || (IsEqualIID(riid, *Iids) || ...) || offers(riid)) {
      *object = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  // Further identifiers answered with I (interfaces I derives from).
  virtual bool offers(REFIID riid) const { return false; }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace vistrel::com
