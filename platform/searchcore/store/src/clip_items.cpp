/*
 * Walks a store's frame records along three separate cursors, for pictures, audio and text, and
 * returns the next record whose camera is flagged in `shown`. Each call skips frames that fail to
 * read, copies the payload into a member buffer and returns a pointer to a member record, which
 * the next successful call of the same kind overwrites. Pictures gain a tagged head; G.726 audio
 * is decoded to PCM and cut into half blocks. A seek moves only the cursor of the method it is
 * passed to.
 */
#include "searchcore/store/clip_items.h"

#include <algorithm>
#include <cstring>

#include "searchcore/store/store_layout.h"
#include "vox_g726.h"

namespace searchcore::store {

namespace {

constexpr std::uint16_t kTagMark1 = 0x1D15;
constexpr std::uint16_t kTagMark2 = 0xFFFF;
constexpr std::size_t kTagHead = 16;
constexpr std::size_t kPictureExtension = 8;
constexpr std::size_t kHalfBlockSamples = 4000;  // 2000 32-bit words of 16-bit samples
constexpr std::uint8_t kHalfSecondTicks = 125;

// Low byte first whatever the host order: 0x1D15 is stored as 15 1D.
void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The 16-byte tagged head with an extension of `extension` bytes.
void writeTagHead(std::uint8_t* p, std::uint16_t extension) {
  std::memset(p, 0, kTagHead);
  put16(p, kTagMark1);
  put16(p + 2, kTagMark2);
  put16(p + 4, extension);
  std::memcpy(p + 8, "PEMB", 4);
}

// The range test comes before the index into `shown`, and a null `shown` takes no camera.
bool taking(const std::uint8_t* shown, int camera) { return camera >= 0 && camera < 32 && shown && shown[camera]; }

// The tagged picture: the stored picture head gives way to the tagged head
// with the width and height.
void tagPicture(const Frame& f, std::vector<std::uint8_t>& out) {
  // Payload bytes start at offset 24: 16 of head, then 8 of extension. With FrameReader as source,
  // f.data is already past the 4-byte stored size.
  out.assign(kTagHead + kPictureExtension + f.size, 0);
  writeTagHead(out.data(), static_cast<std::uint16_t>(kPictureExtension));
  put32(out.data() + 16, static_cast<std::uint32_t>(f.width));
  put32(out.data() + 20, static_cast<std::uint32_t>(f.height));
  // An empty frame may carry a null data pointer, which memcpy must not be given.
  if (f.size) std::memcpy(out.data() + kTagHead + kPictureExtension, f.data, f.size);
}

// A tagged audio block of 4000 samples (silence past the end of `pcm`).
void tagAudio(const std::int16_t* pcm, std::size_t samples, std::vector<std::uint8_t>& out) {
  // The zero fill is the silence: the block is 8016 bytes however few samples arrive.
  out.assign(kTagHead + kHalfBlockSamples * 2, 0);
  writeTagHead(out.data(), 0);
  for (std::size_t i = 0; i < kHalfBlockSamples && i < samples; ++i)
    put16(out.data() + kTagHead + 2 * i, static_cast<std::uint16_t>(pcm[i]));
}

// The store's own frames.
class StoreFrames : public ClipFrameSource {
 public:
  explicit StoreFrames(const std::shared_ptr<const BankStore>& store) : reader_(store) {}
  // The frame's data points into the reader's window, so a later Read of any kind may overwrite
  // it.
  StoreError Read(std::size_t index, Frame* out) override { return reader_.Read(reader_.store().frames()[index], out); }

 private:
  FrameReader reader_;
};

}  // namespace

// frames_ is built from store_, so store_ must stay declared before frames_ in the class.
ClipItems::ClipItems(std::shared_ptr<const BankStore> store)
    : store_(std::move(store)), frames_(std::make_unique<StoreFrames>(store_)) {}

ClipItems::ClipItems(std::shared_ptr<const BankStore> store, std::unique_ptr<ClipFrameSource> frames)
    : store_(std::move(store)), frames_(std::move(frames)) {}

// Decoders are created on a camera's first audio, so slots may still be null.
ClipItems::~ClipItems() {
  for (void* d : decoders_)
    if (d) vox_g726_DestroyObject(d);
}

const std::string& ClipItems::Title(int camera) const {
  static const std::string none;
  return camera >= 0 && camera < 32 ? store_->titles().cameras[camera] : none;
}

// PCM of one G.726 block of `camera`, continuing its stream.
bool ClipItems::decode(int camera, const Frame& f, std::vector<std::int16_t>& pcm) {
  // Taken by reference so that a new decoder stays in its slot. Callers have passed `camera`
  // through taking(), which keeps the index within 0 to 31.
  void*& d = decoders_[camera];
  if (!d) d = vox_g726_CreateObject();
  if (!d) return false;
  // The codec is adaptive, so its state carries over from block to block and is reset only when
  // the stream starts anew, as after a seek.
  if (decoderFresh_[camera]) {
    vox_g726_DecoderInit(d, kAudioG726Rate);
    decoderFresh_[camera] = false;
  }
  // Dividing first drops a remainder smaller than kAudioBitsPerCode bytes, which holds fewer than
  // 8 codes; the extra 8 samples cover it.
  pcm.assign(f.size / kAudioBitsPerCode * 8 + 8, 0);
  int outBytes = 0;
  if (!vox_g726_convert2LinearPCM(d, f.data, pcm.data(), static_cast<int>(f.size), &outBytes, 1, false)) return false;
  pcm.resize(static_cast<std::size_t>(outBytes) / 2);
  return true;
}

IInxData* ClipItems::NextPicture(const std::uint8_t* shown, bool seek, std::int32_t time) {
  const auto& all = store_->frames();
  if (seek) nextVideo_ = store_->Seek(time);
  for (std::size_t i = nextVideo_; i < all.size(); ++i) {
    const IInxData& r = all[i];
    if (!IsPictureKind(r.Kind()) || !taking(shown, r.GetCamID())) continue;
    Frame f;
    if (frames_->Read(i, &f) != StoreError::kOk) continue;
    // The cursor moves past the frame only once it has been read: a hit at index 7 makes the next
    // call start at 8.
    nextVideo_ = i + 1;
    tagPicture(f, videoPayload_);
    video_ = r;
    // The size now stands in the tagged head, so the record's own size code is replaced.
    video_.sizeCode = kSizeCodeFromHead;
    video_.SetPayloadSize(static_cast<std::uint32_t>(std::min<std::size_t>(videoPayload_.size(), kFrameMaxPayloadSize)));
    return &video_;
  }
  // Parking at the end makes further calls return null at once until a seek.
  nextVideo_ = all.size();
  return nullptr;
}

IInxData* ClipItems::NextAudio(const std::uint8_t* shown, bool seek, std::int32_t time) {
  const auto& all = store_->frames();
  if (seek) {
    nextAudio_ = store_->Seek(time);
    // A waiting half block and the decoder states belong to the old position and would spoil the
    // sound at the new one.
    halfPending_ = false;
    decoderFresh_.fill(true);
  }
  if (halfPending_) {
    halfPending_ = false;
    audio_ = halfRecord_;
    // Swapping avoids copying the samples; the old buffer is refilled by a later tagAudio.
    audioPayload_.swap(halfPayload_);
    return &audio_;
  }
  for (std::size_t i = nextAudio_; i < all.size(); ++i) {
    const IInxData& r = all[i];
    const int camera = r.GetCamID();
    if (r.Kind() != kFrameKindAudio || !taking(shown, camera)) continue;
    Frame f;
    std::vector<std::int16_t> pcm;
    // Decoding comes after the camera test, so cameras that are not shown cost no read or decoder.
    if (frames_->Read(i, &f) != StoreError::kOk || !decode(camera, f, pcm)) continue;
    nextAudio_ = i + 1;
    tagAudio(pcm.data(), pcm.size(), audioPayload_);
    audio_ = r;
    audio_.SetPayloadSize(static_cast<std::uint32_t>(audioPayload_.size()));
    // A frame of 5000 samples gives a full block now, then one of 1000 samples and 3000 of silence
    // on the next call.
    if (pcm.size() > kHalfBlockSamples) {
      tagAudio(pcm.data() + kHalfBlockSamples, pcm.size() - kHalfBlockSamples, halfPayload_);
      halfRecord_ = audio_;
      halfRecord_.ticks = static_cast<std::uint8_t>(r.ticks + kHalfSecondTicks);
      halfPending_ = halfRecord_.ticks < 250;
    }
    return &audio_;
  }
  nextAudio_ = all.size();
  return nullptr;
}

IInxData* ClipItems::NextTextIn(const std::uint8_t* shown, bool seek, std::int32_t time) {
  const auto& all = store_->frames();
  if (seek) nextText_ = store_->Seek(time);
  for (std::size_t i = nextText_; i < all.size(); ++i) {
    const IInxData& r = all[i];
    if (r.Kind() != kFrameKindText || !taking(shown, r.GetCamID())) continue;
    Frame f;
    // FrameReader makes this check too, but a source passed to the second constructor need not.
    if (frames_->Read(i, &f) != StoreError::kOk || !TextInBlockValid(f.data, f.size)) continue;
    nextText_ = i + 1;
    textBlock_.assign(f.data, f.data + f.size);
    text_ = r;
    return &text_;
  }
  nextText_ = all.size();
  return nullptr;
}

}  // namespace searchcore::store
