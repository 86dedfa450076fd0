// The object collection form of the archive: container `id` holding the
// element count as item 1, then the elements as object items 2.. (up to 254
// elements), or groups 2.. of up to 255 elements each (ids 1..255). The
// form addresses at most 254 groups.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "z8archive.h"
#include "z8object.h"

namespace Orno {

constexpr std::uint32_t kMaxCollection = 254u * 255u;

template <class Range>
void writeObjectCollection(Z8Archive& a, std::uint8_t id, const Range& elements, const char16_t* where) {
  const std::size_t size = elements.size();
  if (size > kMaxCollection)
    throw Z8RangeException(where, 0, static_cast<std::int32_t>(kMaxCollection) - 1,
                           static_cast<std::int32_t>(std::min<std::size_t>(size, 0x7FFFFFFF)));
  const auto n = static_cast<std::uint32_t>(size);
  if (!a.findItem(id, Z8Archive::PATH, 0)) a.appendPath(id);
  a.pathInto(id);
  a.writeUInt32(1, n);
  auto it = elements.begin();
  if (n <= 254) {
    for (std::uint32_t i = 0; i < n; ++i, ++it) a.writeObject(static_cast<std::uint8_t>(i + 2), *it);
  } else {
    for (std::uint32_t group = 0; it != elements.end(); ++group) {
      const auto gid = static_cast<std::uint8_t>(group + 2);
      if (!a.findItem(gid, Z8Archive::PATH, 0)) a.appendPath(gid);
      a.pathInto(gid);
      for (std::uint32_t j = 1; j <= 255 && it != elements.end(); ++j, ++it)
        a.writeObject(static_cast<std::uint8_t>(j), *it);
      a.pathOut();
    }
  }
  a.pathOut();
}

// Reads the elements of collection `id` (which must be there: error 5
// otherwise) into `elements`, resized to the stored count. An element or
// group that is absent leaves its slots as they were.
template <class T>
void readObjectCollection(Z8Archive& a, std::uint8_t id, std::vector<T>& elements, const char16_t* where) {
  const std::uint32_t n = a.readArrayCount(id);
  // More elements than the form can address cannot come from a writer.
  if (n > kMaxCollection)
    throw Z8RangeException(where, 0, static_cast<std::int32_t>(kMaxCollection) - 1,
                           static_cast<std::int32_t>(std::min<std::uint32_t>(n, 0x7FFFFFFF)));
  elements.resize(n);
  if (n == 0) return;
  a.pathInto(id);
  if (n <= 254) {
    for (std::uint32_t i = 0; i < n; ++i) a.readObject(static_cast<std::uint8_t>(i + 2), elements[i]);
  } else {
    for (std::uint32_t group = 0; group * 255 < n; ++group) {
      const auto gid = static_cast<std::uint8_t>(group + 2);
      if (!a.findItem(gid, Z8Archive::PATH, 0)) continue;
      a.pathInto(gid);
      for (std::uint32_t j = 0; j < 255 && group * 255 + j < n; ++j)
        a.readObject(static_cast<std::uint8_t>(j + 1), elements[group * 255 + j]);
      a.pathOut();
    }
  }
  a.pathOut();
}

}  // namespace Orno
