// Helpers of the tests: the error a call raises, hand-made archive bytes,
// and objects sent through an archive or a stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "productinfo.h"
#include "z8archive.h"
#include "z8object.h"
#include "z8stream.h"

namespace sitearchive_test {

using Bytes = std::vector<std::uint8_t>;

// The range error `f` raises.
template <class F>
Orno::Z8RangeException rangeError(F&& f) {
  try {
    f();
  } catch (const Orno::Z8RangeException& e) {
    return e;
  }
  ADD_FAILURE() << "no Z8RangeException";
  return Orno::Z8RangeException(u"", 0, 0, 0);
}

// The archive error (not a range error) `f` raises.
template <class F>
Orno::Z8Exception archiveError(F&& f) {
  try {
    f();
  } catch (const Orno::Z8RangeException&) {
    ADD_FAILURE() << "range error instead of an archive error";
  } catch (const Orno::Z8Exception& e) {
    return e;
  }
  ADD_FAILURE() << "no Z8Exception";
  return Orno::Z8Exception();
}

inline void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The 20-byte archive header and the root item naming its first child.
inline Bytes header(std::uint32_t firstChild) {
  Bytes b;
  put32(b, 0x63569147u);
  b.push_back(1);
  b.insert(b.end(), 15, 0);
  b.push_back(0);
  b.push_back(0);
  put32(b, 0);
  put32(b, firstChild);
  return b;
}

// One item header with the fields given.
inline void item(Bytes& b, std::uint8_t id, std::uint8_t type, std::uint32_t next, std::uint32_t data) {
  b.push_back(id);
  b.push_back(type);
  put32(b, next);
  put32(b, data);
}

// ---- products and records through either form ----

inline Bytes streamForm(const Orno::Z8Object& o) {
  Orno::Z8MemoryStream s;
  s.init(64, true, 0);
  o.writeStream(s);
  return Bytes(s.buffer(), s.buffer() + s.size());
}

// Writes `write` into a fresh archive (inside object item 1) and hands the
// reader, positioned inside that item, to `read`.
inline void throughArchive(const std::function<void(Orno::Z8Archive&)>& write,
                           const std::function<void(Orno::Z8Archive&)>& read) {
  Orno::Z8MemoryStream s;
  s.init(256, true, 0);
  Orno::Z8Archive w;
  w.attach(s, true);
  w.appendPath(1);
  w.pathInto(1);
  write(w);
  w.pathOut();
  Bytes bytes(s.buffer(), s.buffer() + s.size());
  Orno::Z8MemoryStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
  Orno::Z8Archive r;
  r.attach(in, false);
  r.pathInto(1);
  read(r);
}

inline void archiveCopy(const Orno::Z8Object& from, Orno::Z8Object& to) {
  throughArchive([&](Orno::Z8Archive& a) { from.writeArchive(a); }, [&](Orno::Z8Archive& a) { to.readArchive(a); });
}

inline void streamCopy(const Orno::Z8Object& from, Orno::Z8Object& to) {
  Bytes b = streamForm(from);
  Orno::Z8MemoryStream in(b.data(), static_cast<std::uint32_t>(b.size()), 0);
  to.readStream(in);
}

inline std::vector<std::uint8_t> childIds(Orno::Z8Archive& a) {
  std::vector<std::uint8_t> ids;
  for (unsigned id = 1; id < 256; ++id) {
    std::uint8_t type;
    if (a.hasItem(static_cast<std::uint8_t>(id), &type, nullptr)) ids.push_back(static_cast<std::uint8_t>(id));
  }
  return ids;
}

// `p` stored as object item 2 of an archive and read back through the
// factories.
inline std::unique_ptr<Orno::Z8ProductInfo> storeAndRead(const Orno::Z8ProductInfo& p) {
  Orno::Z8MemoryStream s;
  s.init(256, true, 0);
  Orno::Z8Archive w;
  w.attach(s, true);
  w.writeObject(2, p);
  s.seek(0);
  Orno::Z8Archive r;
  r.attach(s, false);
  return Orno::readProductInfo(r, 2);
}

}  // namespace sitearchive_test
