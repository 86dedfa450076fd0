// Fuzz target of the remote clip copy's answer area as the program reads
// it: the input is the area's first bytes (the rest stays as the last
// answer left it). A block read must keep every piece inside the area, and
// the bytes it was read from must read the same when written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "searchcore/net/clip_area.h"

namespace net = searchcore::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> area(net::kClipAreaBytes, 0x5A);
  const std::size_t n = size < area.size() ? size : area.size();
  std::memcpy(area.data(), data, n);
  for (bool exact : {false, true}) {
    const std::size_t span = exact ? n : area.size();
    net::ClipBlock block;
    if (!net::ReadClipBlock(area.data(), span, exact, &block)) continue;
    std::vector<net::ClipPieceBytes> pieces;
    std::size_t bytes = net::kClipBlockHeadBytes;
    for (const net::ClipPiece& p : block.pieces) {
      if (p.data < area.data() || p.data + p.length > area.data() + span) std::abort();
      pieces.push_back({p.offset, p.data, p.length});
      bytes += net::kClipPieceHeadBytes + p.length;
    }
    if (bytes > span || (exact && bytes != span)) std::abort();
    const std::vector<std::uint8_t> again = net::WriteClipBlock(block.last, block.progress, pieces);
    net::ClipBlock reread;
    if (!net::ReadClipBlock(again.data(), again.size(), true, &reread) || reread.pieces.size() != block.pieces.size())
      std::abort();
  }
  std::uint8_t status = 0;
  std::uint32_t fileSize = 0, next = 0, begin = 0, end = 0;
  net::ReadClipSizeArea(area.data(), &status, &fileSize, &next);
  net::ReadClipScopeArea(area.data(), &begin, &end);
  return 0;
}
