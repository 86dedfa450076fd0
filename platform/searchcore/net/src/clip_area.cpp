/*
 * Packs and unpacks the little-endian areas that carry a clip: a block of data pieces, its scope
 * and its size. Each Write function and its Read partner must agree on the same fixed byte
 * positions, so a change to one needs the same change in the other.
 */
#include "searchcore/net/clip_area.h"

#include <cstring>

#include "le_fields.h"

namespace searchcore::net {

// On false, out may already hold some pieces and must not be used. With exact set, bytes left
// after the last piece also make the block fail.
bool ReadClipBlock(const std::uint8_t* bytes, std::size_t size, bool exact, ClipBlock* out) {
  out->pieces.clear();
  if (size < kClipBlockHeadBytes) return false;
  out->last = bytes[0] != 0;
  out->progress = le_get32(bytes + 1);
  const std::uint32_t count = le_get32(bytes + 5);
  // Every piece takes at least its head: a count that cannot fit is refused
  // before anything is reserved for it.
  if (count > (size - kClipBlockHeadBytes) / kClipPieceHeadBytes) return false;
  out->pieces.reserve(count);
  std::size_t at = kClipBlockHeadBytes;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (size - at < kClipPieceHeadBytes) return false;
    ClipPiece p;
    p.offset = le_get32(bytes + at);
    p.length = le_get32(bytes + at + 4);
    at += kClipPieceHeadBytes;
    if (size - at < p.length) return false;
    // The piece points into the caller's buffer, which must outlive out.
    p.data = bytes + at;
    at += p.length;
    out->pieces.push_back(p);
  }
  return !exact || at == size;
}

std::vector<std::uint8_t> WriteClipBlock(bool last, std::uint32_t progress, const std::vector<ClipPieceBytes>& pieces) {
  std::size_t total = kClipBlockHeadBytes;
  // This sum must match what the second loop writes, since nothing there checks the room left.
  for (const ClipPieceBytes& p : pieces) total += kClipPieceHeadBytes + p.length;
  std::vector<std::uint8_t> out(total);
  out[0] = last ? 1 : 0;
  le_put32(out.data() + 1, progress);
  le_put32(out.data() + 5, static_cast<std::uint32_t>(pieces.size()));
  std::size_t at = kClipBlockHeadBytes;
  for (const ClipPieceBytes& p : pieces) {
    le_put32(out.data() + at, p.offset);
    le_put32(out.data() + at + 4, p.length);
    at += kClipPieceHeadBytes;
    if (p.length) std::memcpy(out.data() + at, p.data, p.length);
    at += p.length;
  }
  return out;
}

void WriteClipScopeArea(std::uint8_t* area, std::uint32_t packedBegin, std::uint32_t packedEnd) {
  // Zeroed first, so the bytes between the two fields go out as zeros.
  std::memset(area, 0, kClipScopeAreaBytes);
  le_put32(area + 4, packedBegin);
  le_put32(area + 16, packedEnd);
}

void ReadClipScopeArea(const std::uint8_t* area, std::uint32_t* packedBegin, std::uint32_t* packedEnd) {
  *packedBegin = le_get32(area + 4);
  *packedEnd = le_get32(area + 16);
}

void WriteClipSizeArea(std::uint8_t* area, std::uint8_t status, std::uint32_t size, std::uint32_t nextBegin) {
  // Bytes 5 to 8 are written by no field below and stay zero.
  std::memset(area, 0, kClipSizeAreaBytes);
  area[0] = status;
  le_put32(area + 1, size);
  le_put32(area + 9, nextBegin);
}

void ReadClipSizeArea(const std::uint8_t* area, std::uint8_t* status, std::uint32_t* size, std::uint32_t* nextBegin) {
  *status = area[0];
  *size = le_get32(area + 1);
  *nextBegin = le_get32(area + 9);
}

}  // namespace searchcore::net
