/*
 * Builds the records of a clip from recorded frames and decides which stream goes next. Convert
 * derives a frame's key, title and payload and numbers it from per-camera counters kept in the
 * converter, so frames must come in pass order, with ResetPass before another pass. Audio and text
 * blocks are rebuilt in the converter's own two buffers, which later frames overwrite. Merge keeps
 * no state: the caller passes in what is pending and acts on the step it gets back.
 */
#include "ClipBuilder.h"

#include <algorithm>
#include <cstring>

#include "date_time.h"
#include "orno/date_time.h"

namespace clipbuild {

namespace {

constexpr std::uint16_t kMark1 = 0x1D15;
constexpr std::uint16_t kMark2 = 0xFFFF;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Demands the whole 16-byte head, so a caller may read the head's fields without a further size
// check.
bool IsTagged(const std::uint8_t* data, std::uint32_t size) {
  return data && size >= FrameConverter::kTagHead && Le16(data) == kMark1 && Le16(data + 2) == kMark2;
}

}  // namespace

Fields LocalFields(std::int32_t time) {
  PackedTime packed;
  packed.FromTime(time);
  const std::uint32_t v = packed.value;
  // From the low bit up: year since 2000 in 6 bits, month 4, day 5, hour 5, minute 6, second 6.
  // That fills the 32 bits and limits years to 2000-2063.
  return {2000 + static_cast<int>(v & 0x3F), static_cast<int>((v >> 6) & 0xF),  static_cast<int>((v >> 10) & 0x1F),
          static_cast<int>((v >> 15) & 0x1F), static_cast<int>((v >> 20) & 0x3F), static_cast<int>(v >> 26)};
}

void PictureSize(int code, std::uint16_t& width, std::uint16_t& height) {
  static const std::uint16_t sizes[18][2] = {{160, 120}, {320, 240}, {640, 480}, {640, 240}, {336, 224}, {672, 224},
                                             {672, 448}, {336, 272}, {672, 272}, {672, 544}, {176, 120}, {352, 240},
                                             {704, 240}, {704, 480}, {176, 144}, {352, 288}, {704, 288}, {704, 576}};
  if (code >= 0 && code < 18) {
    width = sizes[code][0];
    height = sizes[code][1];
  } else {
    width = 640;
    height = 480;
  }
}

// ---- frames -----------------------------------------------------------------------

FrameConverter::FrameConverter() : m_audioBlock(kAudioCapacity), m_textBlock(kTextHeader + kTextPayload) { ResetPass(); }

// Starts at -1 because a picture raises its counter before the number is read, so the first one
// gets 0.
void FrameConverter::ResetPass() {
  for (auto& n : m_cameraFrames) n = -1;
}

// Tagged pictures and camera sound return from the branch chain; other frames that pass it end in
// the switch. A false return can leave the record partly filled.
bool FrameConverter::Convert(const IInxData& frame, const std::uint8_t* data, std::uint32_t size,
                             const char* recordedTitle, const char* coreTitle, Orno::FrameRecord& record) {
  const int camera = frame.GetCamID();
  const bool cameraOk = camera >= 0 && camera < 32;
  const int kind = frame.Kind();
  const std::uint32_t sizeField = std::min<std::uint32_t>(frame.PayloadSize(), size);
  if (!data) return false;

  // Key: the frame's local second and its milliseconds within the month.
  const Fields f = LocalFields(frame.time);
  // A tick is 4 ms, hence 250 to the second. Day 2, 01:00:00 with 5 ticks gives (176400 * 250 + 5)
  // * 4 = 176400020. The end of day 31 stays below 2764800000, which fits unsigned 32 bits but not
  // signed.
  const std::uint32_t ms =
      ((((static_cast<std::uint32_t>(f.day) * 24 + f.hour) * 60 + f.minute) * 60 + f.second) * 250 + frame.ticks) * 4;
  record.key.set(0, Orno::packDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second), ms);

  // Bit 24 counts only together with bit 23 or bit 22; alone it leaves the frame an ordinary one.
  const bool event = (frame.kindByte & 0xD0) || (frame.flags & (1u << 29)) ||
                     ((frame.flags & (1u << 24)) && (frame.flags & ((1u << 23) | (1u << 22))));
  record.flags = static_cast<std::uint8_t>((event ? 2 : 1) | Orno::FrameRecord::flagFingerprint);

  // At most 16 characters go into 32 zeroed bytes, so the title is terminated even when its source
  // fills all 16.
  char title[32] = {};
  if (recordedTitle) std::memcpy(title, recordedTitle, strnlen(recordedTitle, 16));
  if ((frame.kindByte & kFrameMarkTitle) && coreTitle) {
    std::memset(title, 0, sizeof title);
    std::memcpy(title, coreTitle, strnlen(coreTitle, 16));
  }
  std::memset(record.title, 0, sizeof record.title);
  std::memcpy(record.title, title, std::strlen(title));

  record.payload = data;
  record.payloadSize = sizeField;
  if (kind == kFrameKindAudio) {
    if (IsTagged(data, sizeField) && sizeField >= 12 && std::memcmp(data + 8, "PEMB", 4) == 0) {
      // The samples start after the head and two stored lengths: with 24 and 0 they start at 16 +
      // 24 + 0 = 40, and the block needs at least 40 + 8000 bytes.
      const std::uint32_t at = kTagHead + Le16(data + 4) + Le16(data + 12);
      // The samples must lie whole inside the block and the copy buffer.
      if (at + kAudioWords * 4 > sizeField || sizeField > m_audioBlock.size()) return false;
      std::memcpy(m_audioBlock.data(), data, sizeField);
      std::uint8_t* words = m_audioBlock.data() + at;
      // Turns the bytes of each 4-byte word round, 01 02 03 04 into 04 03 02 01, in the copy
      // because the caller's data is read-only.
      for (std::uint32_t w = 0; w < kAudioWords; ++w) std::reverse(words + 4 * w, words + 4 * w + 4);
      record.payload = m_audioBlock.data();
      record.payloadSize = sizeField;
    } else {
      // Without the expected tag the block has one fixed length, whatever size the frame states.
      if (size < kUntaggedAudio) return false;
      record.payloadSize = kUntaggedAudio;
    }
  } else if (kind == kFrameKindText) {
    if (sizeField < kTextFrameMin || sizeField > kTextFrameMax) return false;
    std::uint8_t* block = m_textBlock.data();
    std::memset(block, 0, kTextHeader);
    Put16(block, kMark1);
    Put16(block + 2, kMark2);
    // The length after the 16-byte tag head: 16 + 24 = 40 = kTextHeader, where the text starts.
    Put16(block + 4, 24);
    Put16(block + 6, 0x0100);
    std::memcpy(block + 8, "PEMB", 4);
    block[24] = data[1];
    block[25] = data[2];
    block[26] = data[0];
    std::memcpy(block + kTextHeader, data + 3, sizeField - 3);
    record.payload = block;
    // 40 header bytes replace the 3 prefix bytes: a 13-byte frame holds 10 bytes of text and
    // becomes 50.
    record.payloadSize = sizeField + 37;
  } else if ((kind == 1 || kind == 7 || kind == 8) && IsTagged(data, sizeField)) {
    if (!cameraOk) return false;
    record.camera = static_cast<std::uint8_t>(camera);
    if (kind == 8) {
      record.kind = Orno::FrameHeader::kindAudio;
    } else {
      record.kind = Orno::FrameHeader::kindVideo;
      ++m_cameraFrames[camera];
    }
    // Width and height sit just behind the tag head, at bytes 16 to 23, so a shorter payload falls
    // back to the size table.
    if (frame.SizeCode() == kSizeCodeFromHead && sizeField >= 24) {
      record.width = static_cast<std::uint16_t>(Le32(data + 16));
      record.height = static_cast<std::uint16_t>(Le32(data + 20));
    } else {
      PictureSize(frame.SizeCode(), record.width, record.height);
    }
    record.frameNumber = static_cast<std::uint32_t>(m_cameraFrames[camera]);
    return true;
  }

  switch (kind) {
    case 1:
    case 7:
    case 14:
      if (!cameraOk) return false;
      record.kind = Orno::FrameHeader::kindVideo;
      record.camera = static_cast<std::uint8_t>(camera);
      ++m_cameraFrames[camera];
      break;
    case 8:
    case 15:
      if (!cameraOk) return false;
      record.kind = Orno::FrameHeader::kindAudio;
      record.camera = static_cast<std::uint8_t>(camera);
      break;
    case kFrameKindAudio:
    case kFrameKindText: {
      record.kind = Orno::FrameHeader::kindText;
      record.camera = 0;
      record.textCamera = static_cast<std::uint8_t>(camera);
      // Text takes the number of its camera's latest picture without raising the counter; the -1
      // before any picture becomes 0.
      const std::int32_t index = cameraOk ? m_cameraFrames[camera] : 0;
      record.frameNumber = static_cast<std::uint32_t>(std::max(index, 0));
      return true;
    }
    default:
      return false;
  }
  record.frameNumber = static_cast<std::uint32_t>(m_cameraFrames[camera]);
  // There is no tag head to read a size from here, so -1 selects the table's 640 x 480 default.
  PictureSize(frame.SizeCode() == kSizeCodeFromHead ? -1 : frame.SizeCode(), record.width, record.height);
  return true;
}

// ---- merge ------------------------------------------------------------------------

MergeStep Merge(const MergeInput& in) {
  MergeStep step;
  // A new step's action is kRequest, so returning it with only the stream set asks for that
  // stream's next item.
  if (!in.videoPending) {
    step.stream = Stream::kVideo;
    return step;
  }
  ItemKey candidate = in.video;
  Stream chosen = Stream::kVideo;
  if (in.withAudio && !in.audioEnded) {
    if (!in.audioPending) {
      step.stream = Stream::kAudio;
      return step;
    }
    if (in.perCameraAudio) {
      // Strictly earlier, so on equal keys the picture stays in front.
      if (in.audio < candidate) {
        candidate = in.audio;
        chosen = Stream::kAudio;
      }
    } else if (!(candidate.seconds < in.audio.seconds)) {
      // A shared channel carries whole seconds: its block goes before every
      // frame of its second.
      candidate = ItemKey{in.audio.seconds, 0};
      chosen = Stream::kAudio;
      step.clearsAudioFraction = true;
    }
  }
  if (in.withTextIn && !in.textInEnded) {
    if (!in.textInPending) {
      // A fresh step, so that an audio candidate found above leaves no clearsAudioFraction on a
      // mere request.
      MergeStep ask;
      ask.stream = Stream::kTextIn;
      return ask;
    }
    if (in.textIn < candidate) {
      candidate = in.textIn;
      chosen = Stream::kTextIn;
    }
  }
  step.stream = chosen;
  step.key = candidate;
  step.keepsMilliseconds = chosen == Stream::kAudio;
  // The second rangeEnd itself still belongs to the clip. The candidate is the earliest item, so
  // nothing else pending lies inside the range either.
  if (candidate.seconds > in.rangeEnd) {
    step.action = MergeAction::kPastEnd;
    return step;
  }
  // With the picture at second 105, a block of 103 is dropped and one of 104 is written. The
  // 64-bit difference cannot overflow, and audio per camera is never dropped.
  if (chosen == Stream::kAudio && !in.perCameraAudio &&
      static_cast<std::int64_t>(in.video.seconds) - in.audio.seconds > 1) {
    step.action = MergeAction::kDropAudio;
    return step;
  }
  step.action = MergeAction::kWrite;
  return step;
}

}  // namespace clipbuild
