// Recorded items as the playback engine sees them, and the store interface
// the engine reads them through.
//
// The engine works on one time-ordered index of a loaded span (normally a
// day): every item carries its camera, kind and recorded time, and a handle
// the store uses to read its payload. Pictures are H.264 access units; a key
// picture starts a group of pictures that decodes on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vistrel::searchcore::engine {

enum class ItemKind : std::uint8_t { KeyPicture, Picture, Audio, TextIn, Event };

inline bool isPicture(ItemKind k) { return k == ItemKind::KeyPicture || k == ItemKind::Picture; }

struct IndexItem {
  std::int64_t timeMs = 0;  // recorded time, ms since 1970 UTC
  std::uint64_t handle = 0;  // the store's own reference to the payload
  std::uint32_t payloadSize = 0;
  std::int16_t camera = 0;  // 0..31
  ItemKind kind = ItemKind::Picture;
  std::uint8_t sizeCode = 0;  // resolution code of the recorder's table
  std::uint16_t width = 0, height = 0;  // picture size (0: from the size code)
  std::uint8_t audioRate = 2;  // G.726 rate code of audio items (0..3: 16..40 kbit/s)
  std::uint32_t flags = 0;  // status and event marks as recorded
  std::uint8_t marks = 0;   // the recorder's T / S / M marks (0x10, 0x40, 0x80)
};

// A span's items in time order, held in memory or read on demand from
// where they are recorded: a month's index is not copied whole to be
// searched. Items are given by value; reading is safe from any thread.
class ItemIndex {
 public:
  // Items read on demand. at() is called for 0 <= i < size() only.
  class Source {
   public:
    virtual ~Source() = default;
    virtual std::size_t size() const = 0;
    virtual IndexItem at(std::size_t i) const = 0;
    // The cameras (a bit each) that may have pictures among the items:
    // every camera with one must be among them. All when not known.
    virtual std::uint32_t pictureCameras() const { return kAllCameras; }
  };
  static constexpr std::uint32_t kAllCameras = 0xFFFFFFFFu;

  ItemIndex() = default;
  ItemIndex(std::vector<IndexItem> items)  // NOLINT: a list in memory is an index
      : items_(std::make_shared<const std::vector<IndexItem>>(std::move(items))) {}
  explicit ItemIndex(std::shared_ptr<const std::vector<IndexItem>> items) : items_(std::move(items)) {}
  explicit ItemIndex(std::shared_ptr<const Source> source) : source_(std::move(source)) {}

  std::size_t size() const { return source_ ? source_->size() : items_ ? items_->size() : 0; }
  bool empty() const { return size() == 0; }
  IndexItem operator[](std::size_t i) const { return source_ ? source_->at(i) : (*items_)[i]; }
  // See Source::pictureCameras; all for a list in memory.
  std::uint32_t pictureCameras() const { return source_ ? source_->pictureCameras() : kAllCameras; }
  IndexItem front() const { return (*this)[0]; }
  IndexItem back() const { return (*this)[size() - 1]; }
  // The first item at or after `timeMs` (size() when none).
  std::size_t lowerBound(std::int64_t timeMs) const {
    std::size_t lo = 0, hi = size();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if ((*this)[mid].timeMs < timeMs)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }

 private:
  std::shared_ptr<const std::vector<IndexItem>> items_;
  std::shared_ptr<const Source> source_;
};

// Largest picture the display's frame table holds.
constexpr int kMaxWidth = 1920, kMaxHeight = 1200;
constexpr std::size_t kMaxPictureBytes = 3'456'000;  // 1920 x 1200 x 3 / 2

// Picture sizes the engine accepts: even, non-zero and fitting the table.
inline bool acceptableSize(int w, int h) {
  return w > 0 && h > 0 && w % 2 == 0 && h % 2 == 0 && w <= kMaxWidth && h <= kMaxHeight &&
         static_cast<std::size_t>(w) * h * 3 / 2 <= kMaxPictureBytes;
}

// What keeps a decoded picture's planes: the decoder's own frame, which it
// hands over instead of copying it out (see H264Decoder).
struct DecodedFrame;

// A decoded picture: its planes Y (w x h), V and U (each w/2 x h/2) and
// their row strides, in the decoder's frame that `frame` keeps. Copies
// share the frame: its pixels never change once decoded.
struct YuvPicture {
  int width = 0, height = 0;
  const std::uint8_t* planes[3] = {};  // Y, V, U
  int strides[3] = {};
  std::shared_ptr<DecodedFrame> frame;

  bool empty() const { return planes[0] == nullptr; }
  // The picture's bytes in YV12 plane order with rows packed.
  std::size_t bytes() const { return static_cast<std::size_t>(width) * height * 3 / 2; }
  // Writes the picture in YV12 plane order, rows packed, to `dst` (bytes()
  // long); nothing when empty.
  void copyTo(std::uint8_t* dst) const {
    if (empty()) return;
    for (int p = 0; p < 3; ++p) {
      const int w = p == 0 ? width : width / 2, h = p == 0 ? height : height / 2;
      const std::uint8_t* src = planes[p];
      for (int y = 0; y < h; ++y, dst += w, src += strides[p]) std::memcpy(dst, src, static_cast<std::size_t>(w));
    }
  }
  std::vector<std::uint8_t> packed() const {
    std::vector<std::uint8_t> out(empty() ? 0 : bytes());
    copyTo(out.data());
    return out;
  }
};

// What the engine reads. Implementations must allow read() from one thread
// while nothing else calls them.
class ItemStore {
 public:
  virtual ~ItemStore() = default;
  // Reads the payload of `item` into `out`. False (and `out` left empty)
  // when the frame is damaged or unreadable; the engine skips it, counted.
  virtual bool read(const IndexItem& item, std::vector<std::uint8_t>& out) = 0;
  // After a failed read: true when the store itself could not be read (its
  // file cut short or gone since it was opened) rather than the frame being
  // damaged. The running request cannot go on and is aborted.
  virtual bool lastReadLost() const { return false; }
};

}  // namespace vistrel::searchcore::engine
