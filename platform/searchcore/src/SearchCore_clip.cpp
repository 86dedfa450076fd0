// The local clip copy side of the core: the bank space of a range and the
// play modes that hand a clip copy its pictures, audio blocks and text-in
// transactions one request at a time (see ISearchCore.h). Requests are
// served on the calling (UI) thread with a frame reader of the copy's own,
// so the player's reader is never shared.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "searchcore/ISearchCore.h"
#include "searchcore/store/bank_store.h"
#include "searchcore/store/store_layout.h"
#include "vox_g726.h"

using namespace searchcore;
namespace store = searchcore::store;

namespace {

constexpr std::uint16_t kTagMark1 = 0x1D15;
constexpr std::uint16_t kTagMark2 = 0xFFFF;
constexpr std::size_t kTagHead = 16;
constexpr std::size_t kPictureExtension = 8;
constexpr std::size_t kHalfBlockSamples = 4000;  // 2000 32-bit words of 16-bit samples
constexpr std::uint8_t kHalfSecondTicks = 125;

void put16(BYTE* p, std::uint16_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void put32(BYTE* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// The 16-byte tagged head with an extension of `extension` bytes.
void writeTagHead(BYTE* p, std::uint16_t extension) {
  std::memset(p, 0, kTagHead);
  put16(p, kTagMark1);
  put16(p + 2, kTagMark2);
  put16(p + 4, extension);
  std::memcpy(p + 8, "PEMB", 4);
}

}  // namespace

class ISearchCore::ClipCopyState {
 public:
  explicit ClipCopyState(std::shared_ptr<const store::BankStore> s) : store(std::move(s)), reader(store) {}
  ~ClipCopyState() {
    for (void* d : decoders)
      if (d) vox_g726_DestroyObject(d);
  }

  std::shared_ptr<const store::BankStore> store;
  store::FrameReader reader;
  // Next store index each stream looks at.
  std::size_t nextVideo = 0, nextAudio = 0, nextText = 0;
  // The second half of the last audio block, delivered by the next request.
  bool halfPending = false;
  IInxData halfRecord;
  std::vector<BYTE> halfPayload;
  std::array<void*, kMaxCameras> decoders{};
  std::array<bool, kMaxCameras> decoderFresh{};

  IInxData video, audio;
  std::vector<BYTE> videoPayload, audioPayload, textBlock;

  void restartAudio() {
    halfPending = false;
    decoderFresh.fill(true);
  }

  // PCM of one G.726 block of `camera`, continuing its stream.
  bool decode(int camera, const store::Frame& f, std::vector<std::int16_t>& pcm) {
    void*& d = decoders[camera];
    if (!d) d = vox_g726_CreateObject();
    if (!d) return false;
    if (decoderFresh[camera]) {
      vox_g726_DecoderInit(d, store::kAudioG726Rate);
      decoderFresh[camera] = false;
    }
    pcm.assign(f.size / store::kAudioBitsPerCode * 8 + 8, 0);
    int outBytes = 0;
    if (!vox_g726_convert2LinearPCM(d, f.data, pcm.data(), static_cast<int>(f.size), &outBytes, 1, false)) return false;
    pcm.resize(static_cast<std::size_t>(outBytes) / 2);
    return true;
  }
};

namespace {

bool visible(const BYTE* shown, int camera) { return camera >= 0 && camera < kMaxCameras && shown[camera]; }

// The tagged picture the clip copy gets for a checked frame.
void tagPicture(const store::Frame& f, std::vector<BYTE>& out) {
  out.assign(kTagHead + kPictureExtension + f.size, 0);
  writeTagHead(out.data(), static_cast<std::uint16_t>(kPictureExtension));
  put32(out.data() + 16, static_cast<std::uint32_t>(f.width));
  put32(out.data() + 20, static_cast<std::uint32_t>(f.height));
  if (f.size) std::memcpy(out.data() + kTagHead + kPictureExtension, f.data, f.size);
}

// A tagged audio block of 4000 samples (silence past the end of `pcm`).
void tagAudio(const std::int16_t* pcm, std::size_t samples, std::vector<BYTE>& out) {
  out.assign(kTagHead + kHalfBlockSamples * 2, 0);
  writeTagHead(out.data(), 0);
  for (std::size_t i = 0; i < kHalfBlockSamples && i < samples; ++i)
    put16(out.data() + kTagHead + 2 * i, static_cast<std::uint16_t>(pcm[i]));
}

}  // namespace

void ISearchCore::ReleaseClipCopy() {
  delete m_pClipState;
  m_pClipState = nullptr;
  m_pClipVideo = nullptr;
  m_pClipAudio = nullptr;
  m_clipVideoPayload = {};
  m_clipAudioPayload = {};
}

void ISearchCore::BeginClipCopy() {
  ReleaseClipCopy();
  m_bClipCopy = true;
}

void ISearchCore::EndClipCopy() {
  m_bClipCopy = false;
  ReleaseClipCopy();
}

bool ISearchCore::ReqBankSpace(LONG begin, LONG end) {
  if (!m_bStarted || end < begin) return false;
  std::shared_ptr<const store::BankStore> s = ClipCopyStore();
  if (!s) return false;
  const BYTE* shown = GetVisibleCam();
  std::uint32_t frames = 0, blocks = 0;
  std::uint64_t bytes = 0;
  std::int32_t first = 0;
  bool any = false;
  const auto& all = s->frames();
  for (std::size_t i = s->Seek(begin); i < all.size() && all[i].time <= end; ++i) {
    const IInxData& r = all[i];
    if (!visible(shown, r.GetCamID())) continue;
    const std::uint8_t k = r.Kind();
    if (IsPictureKind(k)) {
      ++frames;
      // The delivered form: the picture head gives way to the tagged head.
      bytes += r.PayloadSize() - std::min<std::uint32_t>(r.PayloadSize(), 4) + kTagHead + kPictureExtension;
    } else if (k == kFrameKindAudio) {
      blocks += 2;
    } else if (k != kFrameKindText) {
      continue;
    }
    if (!any) first = r.time;
    any = true;
  }
  m_bankFrames = frames;
  m_bankVideoBytes = bytes;
  m_bankAudioBlocks = blocks;
  m_bankFirstTime = first;
  Post(kMsgBankSpace, 1, 0);
  return true;
}

void ISearchCore::GetBankSpaceResult(std::uint32_t* frames, std::uint64_t* videoBytes, std::uint32_t* audioBlocks,
                                     std::uint64_t* unused1, std::int32_t* firstTime, std::int32_t* unused2) {
  if (frames) *frames = m_bankFrames;
  if (videoBytes) *videoBytes = m_bankVideoBytes;
  if (audioBlocks) *audioBlocks = m_bankAudioBlocks;
  if (unused1) *unused1 = 0;
  if (firstTime) *firstTime = m_bankFirstTime;
  if (unused2) *unused2 = 0;
}

bool ISearchCore::ServeClipCopyMode(int mode, LONG time) {
  switch (mode) {
    case kModePlayFrom:
    case kModeNext:
    case kModeExportSplit:
    case kModeExportNext:
    case kModeTextInFrom:
    case kModeTextInNext:
      break;
    default:
      return false;
  }
  if (!m_pClipState) {
    std::shared_ptr<const store::BankStore> s = ClipCopyStore();
    if (s) m_pClipState = new ClipCopyState(std::move(s));
  }
  ClipCopyState* st = m_pClipState;
  const BYTE* shown = GetVisibleCam();
  const std::vector<IInxData>* all = st ? &st->store->frames() : nullptr;
  const std::size_t count = all ? all->size() : 0;
  m_nPlaybackMode = mode;

  if (mode == kModePlayFrom || mode == kModeNext) {
    if (st && mode == kModePlayFrom) st->nextVideo = st->store->Seek(time);
    for (std::size_t i = st ? st->nextVideo : 0; i < count; ++i) {
      const IInxData& r = (*all)[i];
      if (!IsPictureKind(r.Kind()) || !visible(shown, r.GetCamID())) continue;
      store::Frame f;
      if (st->reader.Read(r, &f) != store::StoreError::kOk) continue;
      st->nextVideo = i + 1;
      tagPicture(f, st->videoPayload);
      st->video = r;
      st->video.sizeCode = kSizeCodeFromHead;
      st->video.SetPayloadSize(static_cast<std::uint32_t>(std::min<std::size_t>(st->videoPayload.size(), kFrameMaxPayloadSize)));
      m_clipVideoPayload.data = st->videoPayload.data();
      m_clipVideoPayload.size = static_cast<DWORD>(st->videoPayload.size());
      std::memset(m_clipVideoPayload.cameraTitle, 0, sizeof m_clipVideoPayload.cameraTitle);
      std::strncpy(m_clipVideoPayload.cameraTitle, st->store->titles().cameras[r.GetCamID()].c_str(), 16);
      m_pClipVideo = &st->video;
      Post(kMsgClipVideo, 1, 0);
      return true;
    }
    if (st) st->nextVideo = count;
    Post(kMsgClipVideo, 2, 0);
    return true;
  }

  if (mode == kModeExportSplit || mode == kModeExportNext) {
    if (st && mode == kModeExportSplit) {
      st->nextAudio = st->store->Seek(time);
      st->restartAudio();
    }
    if (st && st->halfPending) {
      st->halfPending = false;
      st->audio = st->halfRecord;
      st->audioPayload.swap(st->halfPayload);
    } else {
      bool found = false;
      for (std::size_t i = st ? st->nextAudio : 0; i < count && !found; ++i) {
        const IInxData& r = (*all)[i];
        const int camera = r.GetCamID();
        if (r.Kind() != kFrameKindAudio || !visible(shown, camera)) continue;
        store::Frame f;
        std::vector<std::int16_t> pcm;
        if (st->reader.Read(r, &f) != store::StoreError::kOk || !st->decode(camera, f, pcm)) continue;
        st->nextAudio = i + 1;
        tagAudio(pcm.data(), pcm.size(), st->audioPayload);
        st->audio = r;
        st->audio.SetPayloadSize(static_cast<std::uint32_t>(st->audioPayload.size()));
        if (pcm.size() > kHalfBlockSamples) {
          tagAudio(pcm.data() + kHalfBlockSamples, pcm.size() - kHalfBlockSamples, st->halfPayload);
          st->halfRecord = st->audio;
          st->halfRecord.ticks = static_cast<std::uint8_t>(r.ticks + kHalfSecondTicks);
          st->halfPending = st->halfRecord.ticks < 250;
        }
        found = true;
      }
      if (!found) {
        if (st) st->nextAudio = count;
        Post(kMsgClipAudio, 0, 0);
        return true;
      }
    }
    m_clipAudioPayload.data = st->audioPayload.data();
    m_clipAudioPayload.size = static_cast<DWORD>(st->audioPayload.size());
    std::memset(m_clipAudioPayload.cameraTitle, 0, sizeof m_clipAudioPayload.cameraTitle);
    std::strncpy(m_clipAudioPayload.cameraTitle, st->store->titles().cameras[st->audio.GetCamID()].c_str(), 16);
    m_pClipAudio = &st->audio;
    Post(kMsgClipAudio, 1, 0);
    return true;
  }

  // Text-in transactions: the camera's record carries the block.
  if (st && mode == kModeTextInFrom) st->nextText = st->store->Seek(time);
  for (std::size_t i = st ? st->nextText : 0; i < count; ++i) {
    const IInxData& r = (*all)[i];
    const int camera = r.GetCamID();
    if (r.Kind() != kFrameKindText || !visible(shown, camera)) continue;
    store::Frame f;
    if (st->reader.Read(r, &f) != store::StoreError::kOk || !store::TextInBlockValid(f.data, f.size)) continue;
    st->nextText = i + 1;
    st->textBlock.assign(f.data, f.data + f.size);
    OSDData& o = m_osd[camera];
    o.textIn.bytes = st->textBlock.data();
    o.textIn.size = static_cast<DWORD>(st->textBlock.size());
    o.textInTime = r.time;
    o.textInSubSecond = r.ticks;
    o.textInCamera = static_cast<BYTE>((camera & 0x0F) << 4);
    o.textInFlags = (static_cast<DWORD>(f.size) & kOsdNumberMask) | (camera >= 16 ? kOsdCameraHigh : 0);
    if ((o.textInFlags & kOsdNumberMask) == 0) o.textInFlags |= 1;
    if (!m_osdFilled[camera]) {
      o.time = 0;  // no picture of its own: no on-screen text
      m_osdFilled[camera] = true;
    }
    Post(kMsgClipTextIn, 1, camera);
    return true;
  }
  if (st) st->nextText = count;
  Post(kMsgClipTextIn, 0, 0);
  return true;
}
