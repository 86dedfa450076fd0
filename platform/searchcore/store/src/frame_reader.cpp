/*
 * Reads single frames out of the store's banks through at most four cached windows, normally 1 MiB
 * each and no more than one per bank. Read checks the record's range, has Fetch bring in the entry
 * copy and payload, compares the copy with the record and then applies the rules of the frame's
 * kind. The resulting Frame points into a window and owns nothing, so it holds only until that
 * window is refilled.
 */
#include <algorithm>

#include "searchcore/store/bank_store.h"
#include "searchcore/store/store_layout.h"
#include "store_internal.h"

namespace searchcore::store {

namespace {
constexpr std::size_t kWindowBytes = 1u << 20;
constexpr std::size_t kMaxWindows = 4;
constexpr int kMaxWidth = 1920;
constexpr int kMaxHeight = 1200;
constexpr int kMaxPictureBytes = 3456000;  // a 1920 x 1200 YV12 picture
}  // namespace

// `bytes` never shrinks, so `length` alone tells how much of it is valid. `lastUse` picks the
// window to evict, and `lastOffset` reveals the reading direction.
struct FrameReader::Window {
  std::uint32_t bank = 0;
  std::uint64_t start = 0;
  std::size_t length = 0;
  std::uint64_t lastUse = 0;
  std::uint64_t lastOffset = 0;
  std::vector<std::uint8_t> bytes;
};

FrameReader::FrameReader(std::shared_ptr<const BankStore> store) : store_(std::move(store)) {}
FrameReader::~FrameReader() = default;

// Walks a 40-byte header with the event count at offset 20, then events of a 12-byte head, whose
// first four bytes give the length of the data after it. One event of length 8 needs 40 + 12 + 8 =
// 60 bytes. Bytes left over at the end are accepted.
bool TextInBlockValid(const std::uint8_t* block, std::size_t size) {
  constexpr std::size_t kHeader = 40, kEventHead = 12;
  if (size < kHeader) return false;
  const std::uint32_t events = GetLe32(block + 20);
  std::size_t pos = kHeader;
  for (std::uint32_t i = 0; i < events; ++i) {
    // `pos` never passes `size`, so the subtraction cannot wrap, and comparing with what remains
    // avoids overflow from a huge length.
    if (size - pos < kEventHead) return false;
    const std::uint32_t length = GetLe32(block + pos);
    pos += kEventHead;
    if (length > size - pos) return false;
    pos += length;
  }
  return true;
}

// Returns the address of `offset` within a window, or null with `error` set. The caller must have
// checked that the bank exists and that the range ends within its data.
const std::uint8_t* FrameReader::Fetch(std::uint32_t bankIndex, std::uint64_t offset, std::size_t size,
                                       StoreError* error) {
  const BankStore::Bank& bank = *store_->banks_[bankIndex];
  ++useCounter_;
  Window* hit = nullptr;
  for (auto& w : windows_) {
    if (w->bank == bankIndex && offset >= w->start && offset + size <= w->start + w->length) {
      hit = w.get();
      break;
    }
  }
  if (!hit) {
    Window* reuse = nullptr;
    for (auto& w : windows_)
      if (w->bank == bankIndex) reuse = w.get();
    if (!reuse && windows_.size() < kMaxWindows) {
      windows_.push_back(std::make_unique<Window>());
      reuse = windows_.back().get();
      reuse->bank = bankIndex;
      // Equal offsets make a new window count as forward reading.
      reuse->lastOffset = offset;
    }
    if (!reuse) {
      reuse = std::min_element(windows_.begin(), windows_.end(), [](const auto& a, const auto& b) {
                return a->lastUse < b->lastUse;
              })->get();
      reuse->lastOffset = offset;
    }
    // A frame larger than the usual window gets one of its own size.
    const std::size_t want = std::max(kWindowBytes, size);
    // Reading backwards (reverse play) places the window to end at the frame.
    std::uint64_t start = offset;
    // With a 1048576-byte window, going back from 5000000 to a 50000-byte frame at 4000000 starts
    // at 3001424, so the frames before it are cached too.
    if (reuse->bank == bankIndex && offset < reuse->lastOffset && offset + size > want) start = offset + size - want;
    // Close to the bank's beginning that subtraction would go below zero, so the window starts at
    // 0 and still covers the frame.
    if (reuse->bank == bankIndex && offset < reuse->lastOffset && offset + size <= want) start = 0;
    reuse->bank = bankIndex;
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(want, bank.dataSize - start));
    reuse->bytes.resize(std::max(reuse->bytes.size(), length));
    reuse->length = bank.data.ReadSome(bank.dataBase + start, reuse->bytes.data(), length);
    reuse->start = start;
    // A short read matters only if it misses part of the frame. Zero length then keeps later
    // lookups from hitting this window.
    if (offset + size > reuse->start + reuse->length) {
      reuse->length = 0;
      *error = StoreError::kReadFailed;
      return nullptr;
    }
    hit = reuse;
  }
  hit->lastUse = useCounter_;
  hit->lastOffset = offset;
  return hit->bytes.data() + (offset - hit->start);
}

StoreError FrameReader::Read(const IInxData& record, Frame* out) {
  *out = Frame{};
  StoreError error = StoreError::kOk;
  // Every failure is counted in the store; `out` stays empty because it is filled only at the very
  // end.
  auto fail = [&](StoreError e) {
    store_->damagedFrames_.fetch_add(1, std::memory_order_relaxed);
    return e;
  };
  if (record.Bank() >= store_->banks_.size()) return fail(StoreError::kEntryPastData);
  const std::uint64_t offset = record.DataOffset();
  const std::size_t payload = record.PayloadSize();
  // The entry copy precedes the payload, so its size counts too. This also keeps dataSize - start
  // in Fetch from wrapping.
  if (offset + IInxEntry::kSize + payload > store_->banks_[record.Bank()]->dataSize)
    return fail(StoreError::kPayloadTooLarge);
  const std::uint8_t* p = Fetch(record.Bank(), offset, IInxEntry::kSize + payload, &error);
  if (!p) return fail(error);
  // The copy in the bank must match the index record, or the bytes belong to some other frame.
  if (!(IInxEntry::Decode(p) == IInxEntry::FromRecord(record))) return fail(StoreError::kEntryCopyDiffers);
  const std::uint8_t* data = p + IInxEntry::kSize;
  const std::uint8_t kind = record.Kind();
  Frame f;
  f.record = record;
  f.data = data;
  f.size = payload;
  if (IsPictureKind(kind)) {
    if (payload < 4) return fail(StoreError::kBadPictureSize);
    const int w = GetLe16(data), h = GetLe16(data + 2);
    // YV12 halves both chroma dimensions, hence the even sizes. The limits are tested before the
    // product, so it cannot overflow; 1920 x 1200 gives exactly 3456000.
    if (w <= 0 || h <= 0 || (w & 1) || (h & 1) || w > kMaxWidth || h > kMaxHeight || w * h * 3 / 2 > kMaxPictureBytes)
      return fail(StoreError::kBadPictureSize);
    int cw = 0, ch = 0;
    // A size code without fixed dimensions leaves the picture's own head to decide.
    if (SizeOfCode(record.SizeCode(), &cw, &ch) && (cw != w || ch != h)) return fail(StoreError::kBadPictureSize);
    f.width = w;
    f.height = h;
    f.data = data + 4;
    f.size = payload - 4;
  } else if (kind == kFrameKindAudio) {
    if (payload & 1) return fail(StoreError::kOddAudio);
  } else if (kind == kFrameKindText) {
    if (!TextInBlockValid(data, payload)) return fail(StoreError::kBadTextIn);
  } else {
    return fail(StoreError::kBadFrameKind);
  }
  *out = f;
  return StoreError::kOk;
}

}  // namespace searchcore::store
