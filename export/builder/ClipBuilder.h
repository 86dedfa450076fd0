// The clip builder: what turns the recorder's items into a clip storage's
// records, shared by the program's clip copy and by the network recorder
// that builds clips itself. Two pieces:
//
// - FrameConverter: one core frame record (picture, audio block, text frame)
//   and its payload into a storage frame record: the record key from the
//   frame's local time, the picture size, the tagged audio block with its
//   samples turned back into stored order, the text frame with its tag head.
//   It keeps the per-camera picture counters of one pass.
// - Merge: the order in which the three streams (video, audio, text-in) of
//   one pass go into the clip: which stream to ask for next, or which
//   pending item to write.
//
// Nothing here talks to a window, a search core or a file.
#pragma once

#include <cstdint>
#include <vector>

#include "orno/records.h"
#include "searchcore/IInxData.h"

namespace clipbuild {

// The local wall-clock fields of a 32-bit time, as the recorder packs them.
struct Fields {
  int year, month, day, hour, minute, second;
};
Fields LocalFields(std::int32_t time);

// The picture size of a size code 0-17; 640 x 480 for any other code.
void PictureSize(int code, std::uint16_t& width, std::uint16_t& height);

class FrameConverter {
 public:
  static constexpr std::uint32_t kTagHead = 16;
  static constexpr std::uint32_t kTextHeader = 40;
  static constexpr std::uint32_t kTextPayload = 8015;
  // A text frame: three prefix bytes and at most kTextPayload bytes of text.
  static constexpr std::uint32_t kTextFrameMin = 3;
  static constexpr std::uint32_t kTextFrameMax = kTextPayload + 3;
  static constexpr std::uint32_t kUntaggedAudio = 3006;
  static constexpr std::uint32_t kAudioWords = 2000;
  static constexpr std::uint32_t kAudioCapacity = 65536;

  FrameConverter();

  // Back to the start of a pass: no picture of any camera counted.
  void ResetPass();
  // Pictures of `camera` counted in this pass, minus one (-1: none yet).
  std::int32_t CameraFrames(int camera) const {
    return camera >= 0 && camera < 32 ? m_cameraFrames[camera] : -1;
  }

  // Fills `record` from `frame` and the `size` payload bytes at `data`.
  // `recordedTitle` is the title recorded for the frame's camera (16
  // characters at most), `coreTitle` the title the core holds for frames
  // marked as titled by it (null when none). False when the frame cannot go
  // into a clip (unknown kind, camera out of range, an audio or text frame
  // whose size does not fit its layout). The record's payload may point into
  // this converter's buffers until the next call.
  bool Convert(const IInxData& frame, const std::uint8_t* data, std::uint32_t size, const char* recordedTitle,
               const char* coreTitle, Orno::FrameRecord& record);

 private:
  std::int32_t m_cameraFrames[32];
  std::vector<std::uint8_t> m_audioBlock;
  std::vector<std::uint8_t> m_textBlock;
};

// ---- the order of the streams ---------------------------------------------------

// An item's order key: seconds, then milliseconds.
struct ItemKey {
  std::int32_t seconds = 0;
  std::uint32_t ms = 0;
};
inline bool operator<(const ItemKey& a, const ItemKey& b) {
  return a.seconds < b.seconds || (a.seconds == b.seconds && a.ms < b.ms);
}

enum class Stream { kVideo, kAudio, kTextIn };

// What is known of the three streams when a merge step runs.
struct MergeInput {
  bool videoPending = false;
  ItemKey video;
  bool withAudio = false, audioEnded = false, audioPending = false;
  ItemKey audio;
  // Audio per camera (its own key order) rather than one shared channel.
  bool perCameraAudio = false;
  bool withTextIn = false, textInEnded = false, textInPending = false;
  ItemKey textIn;
  std::int32_t rangeEnd = 0;
};

enum class MergeAction {
  kRequest,    // ask for the next item of `stream`; nothing is written
  kPastEnd,    // the earliest item lies after the range: ask for the next video frame
  kDropAudio,  // a shared-channel block too old for the pending frame: drop it, ask for the next
  kWrite,      // write the pending item of `stream`
};

struct MergeStep {
  MergeAction action = MergeAction::kRequest;
  Stream stream = Stream::kVideo;
  // The chosen item's key (kPastEnd, kDropAudio, kWrite).
  ItemKey key;
  // The chosen item is audio: the last item's milliseconds stay as they were.
  bool keepsMilliseconds = false;
  // A shared-channel audio block was taken as candidate: its fraction of the
  // second is cleared (it goes before the frame of its second).
  bool clearsAudioFraction = false;
};

// One merge step. The streams are asked for in a fixed order (video, then
// audio, then text-in), each only while the clip has it and it has not
// ended; once each has an item pending the earliest one is written. Equal
// keys keep the earlier stream first, except that a shared-channel audio
// block goes before every frame of its own second.
MergeStep Merge(const MergeInput& in);

// Seconds an audio block's time moves back on arrival (0 for card data).
inline int AudioArrivalShift(bool perCamera, bool cardData) { return cardData ? 0 : (perCamera ? 2 : 1); }
// Seconds after the given time where the first audio request of a pass starts.
inline int FirstAudioOffset(bool perCamera, bool cardData) { return cardData ? 0 : (perCamera ? 3 : 2); }

// A text-in stamp lies before the last item taken. The milliseconds compare
// unsigned, so that the -1 a reset leaves counts every stamp of the same
// second as before.
inline bool StampBeforeLast(std::int32_t seconds, std::uint32_t ms, std::int32_t lastSeconds, std::int32_t lastMs) {
  return seconds < lastSeconds || (seconds == lastSeconds && ms < static_cast<std::uint32_t>(lastMs));
}

}  // namespace clipbuild
