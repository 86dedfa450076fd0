// The answer area of a remote clip copy: the program hands the search core
// one block of kClipAreaBytes with every clip request, and the core writes
// the recorder's answer there, little-endian and unaligned, before it posts
// the matching notice. A data block has the same layout in the area as in
// the recorder's ClipDataReply, so one reader checks both.
//
//   scope answer  u32 -, u32 begin (packed time), u8[8] -, u32 end, u32 -
//   size answer   u8 status, u32 size, u32 -, u32 next part's begin
//   data block    u8 last, u32 progress (of 100), u32 count N, u32 -,
//                 N x (u32 file offset, u32 length L, L bytes)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace searchcore::net {

constexpr std::size_t kClipAreaBytes = 1048576;
constexpr std::size_t kClipScopeAreaBytes = 24;
constexpr std::size_t kClipSizeAreaBytes = 13;
constexpr std::size_t kClipBlockHeadBytes = 13;
constexpr std::size_t kClipPieceHeadBytes = 8;
// The most file bytes one block can carry in a single piece.
constexpr std::size_t kClipBlockPayload = kClipAreaBytes - kClipBlockHeadBytes - kClipPieceHeadBytes;

// Size answer statuses.
enum ClipSizeStatus : std::uint8_t {
  kClipNoRoom = 0,      // the clip does not fit the free bytes given
  kClipSplit = 1,       // the clip is cut here; the next part begins later
  kClipReady = 2,       // the (last) part is ready
  kClipNothing = 3,     // nothing recorded to copy
  kClipMeasuring = 255, // still measuring: ask again
};

struct ClipPiece {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  const std::uint8_t* data = nullptr;  // inside the block read
};

struct ClipBlock {
  bool last = false;
  std::uint32_t progress = 0;
  std::vector<ClipPiece> pieces;
};

// Reads a data block from `size` bytes. False when the count or a length
// reaches past them, or, with `exact`, when bytes are left over.
bool ReadClipBlock(const std::uint8_t* bytes, std::size_t size, bool exact, ClipBlock* out);

// The bytes of a data block: its head, then each piece as given.
struct ClipPieceBytes {
  std::uint32_t offset = 0;
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
};
std::vector<std::uint8_t> WriteClipBlock(bool last, std::uint32_t progress, const std::vector<ClipPieceBytes>& pieces);

void WriteClipScopeArea(std::uint8_t* area, std::uint32_t packedBegin, std::uint32_t packedEnd);
void ReadClipScopeArea(const std::uint8_t* area, std::uint32_t* packedBegin, std::uint32_t* packedEnd);
void WriteClipSizeArea(std::uint8_t* area, std::uint8_t status, std::uint32_t size, std::uint32_t nextBegin);
void ReadClipSizeArea(const std::uint8_t* area, std::uint8_t* status, std::uint32_t* size, std::uint32_t* nextBegin);

}  // namespace searchcore::net
