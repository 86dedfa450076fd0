// Helpers of the tests: the error a call raises, and hand-made archive
// bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "z8object.h"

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

}  // namespace sitearchive_test
