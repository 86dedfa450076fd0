// The items a clip copy takes from a bank store, one at a time and in the
// store's order, in the form the clip builder converts: pictures with the
// tagged head that carries their size, audio blocks decoded to 16-bit PCM
// and handed over in tagged half-second blocks, and text-in blocks. The
// search core serves its local clip copy with it, and the network recorder
// builds its clips with it, so both read a store alike.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "searchcore/IInxData.h"
#include "searchcore/store/bank_store.h"

namespace searchcore::store {

// Where a clip copy's payloads come from: a store's own frame reader, or
// (a network recorder's index) frames fetched from the recorder.
class ClipFrameSource {
 public:
  virtual ~ClipFrameSource() = default;
  // Reads and checks frame `index` of the store; `out` stays valid until
  // the next Read.
  virtual StoreError Read(std::size_t index, Frame* out) = 0;
};

class ClipItems {
 public:
  // Payloads through a frame reader of the store's own.
  explicit ClipItems(std::shared_ptr<const BankStore> store);
  // Payloads through `frames`.
  ClipItems(std::shared_ptr<const BankStore> store, std::unique_ptr<ClipFrameSource> frames);
  ~ClipItems();
  ClipItems(const ClipItems&) = delete;
  ClipItems& operator=(const ClipItems&) = delete;

  // `shown[c]` non-zero: camera c takes part. With `seek` the stream starts
  // again at the first record of second `time`, else it goes on after its
  // last item. Null when the stream has no further item. The record is the
  // caller's to adjust until the next call of its stream.
  //
  // The next picture: its record (size code kSizeCodeFromHead, payload size
  // of the tagged form) and PictureBytes().
  IInxData* NextPicture(const std::uint8_t* shown, bool seek, std::int32_t time);
  // The next half-second of audio: its record and AudioBytes().
  IInxData* NextAudio(const std::uint8_t* shown, bool seek, std::int32_t time);
  // The next valid text-in block: its store record and TextBytes().
  IInxData* NextTextIn(const std::uint8_t* shown, bool seek, std::int32_t time);

  const std::vector<std::uint8_t>& PictureBytes() const { return videoPayload_; }
  const std::vector<std::uint8_t>& AudioBytes() const { return audioPayload_; }
  const std::vector<std::uint8_t>& TextBytes() const { return textBlock_; }
  // The recorded title of a camera (empty out of range).
  const std::string& Title(int camera) const;
  const BankStore& store() const { return *store_; }

 private:
  bool decode(int camera, const Frame& f, std::vector<std::int16_t>& pcm);

  std::shared_ptr<const BankStore> store_;
  std::unique_ptr<ClipFrameSource> frames_;
  std::size_t nextVideo_ = 0, nextAudio_ = 0, nextText_ = 0;
  // The second half of the last audio block, handed over by the next call.
  bool halfPending_ = false;
  IInxData halfRecord_;
  std::vector<std::uint8_t> halfPayload_;
  static constexpr int kCameras = 32;
  std::array<void*, kCameras> decoders_{};
  std::array<bool, kCameras> decoderFresh_{};
  IInxData video_, audio_, text_;
  std::vector<std::uint8_t> videoPayload_, audioPayload_, textBlock_;
};

}  // namespace searchcore::store
