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
#include "searchcore/store/clip_items.h"
#include "searchcore/store/store_layout.h"

using namespace searchcore;
namespace store = searchcore::store;

namespace {

bool visible(const BYTE* shown, int camera) { return camera >= 0 && camera < kMaxCameras && shown[camera]; }

// The delivered picture's bytes beyond the stored ones: the picture head
// gives way to the tagged head and its size extension.
constexpr std::uint32_t kPictureHeadGrowth = 16 + 8;

}  // namespace

// The copy's own reading of the store.
class ISearchCore::ClipCopyState {
 public:
  explicit ClipCopyState(std::shared_ptr<const store::BankStore> s) : items(std::move(s)) {}
  store::ClipItems items;
};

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
      bytes += r.PayloadSize() - std::min<std::uint32_t>(r.PayloadSize(), 4) + kPictureHeadGrowth;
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
  m_nPlaybackMode = mode;

  if (mode == kModePlayFrom || mode == kModeNext) {
    IInxData* r = st ? st->items.NextPicture(shown, mode == kModePlayFrom, time) : nullptr;
    if (!r) {
      Post(kMsgClipVideo, 2, 0);
      return true;
    }
    m_clipVideoPayload.data = st->items.PictureBytes().data();
    m_clipVideoPayload.size = static_cast<DWORD>(st->items.PictureBytes().size());
    std::memset(m_clipVideoPayload.cameraTitle, 0, sizeof m_clipVideoPayload.cameraTitle);
    std::strncpy(m_clipVideoPayload.cameraTitle, st->items.Title(r->GetCamID()).c_str(), 16);
    m_pClipVideo = r;
    Post(kMsgClipVideo, 1, 0);
    return true;
  }

  if (mode == kModeExportSplit || mode == kModeExportNext) {
    IInxData* r = st ? st->items.NextAudio(shown, mode == kModeExportSplit, time) : nullptr;
    if (!r) {
      Post(kMsgClipAudio, 0, 0);
      return true;
    }
    m_clipAudioPayload.data = st->items.AudioBytes().data();
    m_clipAudioPayload.size = static_cast<DWORD>(st->items.AudioBytes().size());
    std::memset(m_clipAudioPayload.cameraTitle, 0, sizeof m_clipAudioPayload.cameraTitle);
    std::strncpy(m_clipAudioPayload.cameraTitle, st->items.Title(r->GetCamID()).c_str(), 16);
    m_pClipAudio = r;
    Post(kMsgClipAudio, 1, 0);
    return true;
  }

  // Text-in transactions: the camera's record carries the block.
  const IInxData* r = st ? st->items.NextTextIn(shown, mode == kModeTextInFrom, time) : nullptr;
  if (!r) {
    Post(kMsgClipTextIn, 0, 0);
    return true;
  }
  const int camera = r->GetCamID();
  const std::vector<BYTE>& block = st->items.TextBytes();
  OSDData& o = m_osd[camera];
  o.textIn.bytes = block.data();
  o.textIn.size = static_cast<DWORD>(block.size());
  o.textInTime = r->time;
  o.textInSubSecond = r->ticks;
  o.textInCamera = static_cast<BYTE>((camera & 0x0F) << 4);
  o.textInFlags = (static_cast<DWORD>(block.size()) & kOsdNumberMask) | (camera >= 16 ? kOsdCameraHigh : 0);
  if ((o.textInFlags & kOsdNumberMask) == 0) o.textInFlags |= 1;
  if (!m_osdFilled[camera]) {
    o.time = 0;  // no picture of its own: no on-screen text
    m_osdFilled[camera] = true;
  }
  Post(kMsgClipTextIn, 1, camera);
  return true;
}
