// The library's eleven C functions. None of them lets anything escape: a
// failure inside ends the call, and the object stays usable.
#include <new>

#include "orno_siteArchive.h"
#include "siteobject.h"

using Orno::COrno_siteArchive;

namespace {

// The cast cannot check its argument, so the handle must come from orno_siteArchive_createObject
// and must not have been destroyed.
COrno_siteArchive* object(void* handle) { return static_cast<COrno_siteArchive*>(handle); }

// Exceptions must stop here because a C caller cannot handle them. The body's error is dropped, so
// the void functions using this report no failure.
template <class Body>
void shielded(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

// The member pointer selects which text to set, so the four setters share this code. A null text
// keeps the old value instead of clearing it.
void setText(void* handle, const char* text, Orno::Z8String COrno_siteArchive::*field) noexcept {
  if (!handle || !text) return;
  shielded([&] {
    // The conversion goes into a local first; if it throws, the field still holds its previous
    // text.
    Orno::Z8String converted;
    converted.assignUtf8(text, Orno::utf8Locale());
    object(handle)->*field = std::move(converted);
  });
}

}  // namespace

extern "C" {

// A null result can be passed on to the other functions, which then do nothing.
ORNO_SITEARCHIVE_API void* orno_siteArchive_createObject(void) {
  try {
    return new COrno_siteArchive;
  } catch (...) {
    return nullptr;
  }
}

ORNO_SITEARCHIVE_API void orno_siteArchive_destroyObject(void* handle) {
  // Deleting a null pointer has no effect, so no test is needed.
  shielded([&] { delete object(handle); });
}

// Stores the bare pointer without a size or a copy of the contents.
ORNO_SITEARCHIVE_API void orno_siteArchive_setSharedBufferPtr(void* handle, void* buffer) {
  if (handle) object(handle)->sharedBuffer = static_cast<std::uint8_t*>(buffer);
}

ORNO_SITEARCHIVE_API void* orno_siteArchive_getSharedBufferPtr(void* handle) {
  return handle ? object(handle)->sharedBuffer : nullptr;
}

ORNO_SITEARCHIVE_API void orno_siteArchive_setName(void* handle, const char* text) {
  setText(handle, text, &COrno_siteArchive::name);
}

ORNO_SITEARCHIVE_API void orno_siteArchive_setHwVersion(void* handle, const char* text) {
  setText(handle, text, &COrno_siteArchive::hwVersion);
}

ORNO_SITEARCHIVE_API void orno_siteArchive_setSwVersion(void* handle, const char* text) {
  setText(handle, text, &COrno_siteArchive::swVersion);
}

ORNO_SITEARCHIVE_API void orno_siteArchive_setSwBuild(void* handle, const char* text) {
  setText(handle, text, &COrno_siteArchive::swBuild);
}

ORNO_SITEARCHIVE_API void orno_siteArchive_setItem(void* handle, const SiteRecord* record) {
  if (!handle || !record) return;
  shielded([&] { object(handle)->setItem(*record); });
}

ORNO_SITEARCHIVE_API void orno_siteArchive_parseObject(void* handle, const void* data, uint32_t size,
                                                       SiteRecord* record) {
  // The record is dereferenced to form a reference, so its null test has to come first.
  if (!handle || !record) return;
  shielded([&] { object(handle)->parseObject(data, size, *record); });
}

ORNO_SITEARCHIVE_API void orno_siteArchive_printObject(void* handle, const void* data, uint32_t size) {
  if (!handle) return;
  shielded([&] { object(handle)->printObject(data, size); });
}

}  // extern "C"
