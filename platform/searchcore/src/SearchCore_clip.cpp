// The clip copy side of the core: the bank space of a range and the play
// modes that hand a clip copy its pictures, audio blocks and text-in
// transactions one request at a time (see ISearchCore.h). A local or backup
// source is served on the calling (UI) thread with a frame reader of the
// copy's own, so the player's reader is never shared. A remote source is
// served on the remote clip worker: ReqBankSpace reads the index of the
// range from the recorder, and each request takes its frames from the
// recorder in runs, so the UI thread never waits on the network.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "SearchCore_remote.h"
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

// Seconds of a remote source's index read past a clip copy's range.
constexpr std::int32_t kLookPastSeconds = 60;

}  // namespace

// A remote source's frames for the clip copy. A miss fetches the frame with
// the next ones of its stream (pictures, audio or text-in) of the copy's
// cameras in one exchange; each stream keeps its own run, since the copy
// reads the three streams in turn. After a failed exchange every read
// fails at once and lost() says so.
class RemoteClipFrames : public store::ClipFrameSource {
 public:
  RemoteClipFrames(std::shared_ptr<net::RecorderLink> link, std::uint8_t source, const store::BankStore& s,
                   const BYTE* shown)
      : link_(std::move(link)), source_(source), store_(s) {
    std::memcpy(shown_, shown, sizeof shown_);
  }

  store::StoreError Read(std::size_t index, store::Frame* out) override {
    *out = store::Frame{};
    const auto& all = store_.frames();
    if (index >= all.size()) return store::StoreError::kBadFrameKind;
    if (lost_) return store::StoreError::kReadFailed;
    const IInxData& r = all[index];
    Run& run = runs_[streamOf(r.Kind())];
    const std::uint32_t number = r.DataOffset();
    auto it = run.ahead.find(number);
    if (it == run.ahead.end()) {
      run.ahead.clear();
      std::vector<std::uint32_t> numbers{number};
      const int stream = streamOf(r.Kind());
      for (std::size_t j = index + 1; j < all.size() && numbers.size() < kRun; ++j) {
        const IInxData& n = all[j];
        const int c = n.GetCamID();
        if (streamOf(n.Kind()) == stream && c >= 0 && c < kMaxCameras && shown_[c]) numbers.push_back(n.DataOffset());
      }
      std::vector<net::FrameReply> replies;
      if (link_->frames(source_, numbers, &replies) != net::LinkError::kNone || replies.size() != numbers.size()) {
        lost_ = true;
        return store::StoreError::kReadFailed;
      }
      for (std::size_t i = 0; i < numbers.size(); ++i) run.ahead[numbers[i]] = std::move(replies[i]);
      it = run.ahead.find(number);
    }
    current_ = std::move(it->second);
    run.ahead.erase(it);
    if (current_.status != net::kStatusOk) return store::StoreError::kEntryCopyDiffers;
    out->record = r;
    if (IsPictureKind(r.Kind())) {
      out->width = current_.width;
      out->height = current_.height;
    }
    out->data = current_.data.data();
    out->size = current_.data.size();
    return store::StoreError::kOk;
  }

  bool lost() const { return lost_; }

 private:
  static constexpr std::size_t kRun = 64;
  static int streamOf(std::uint8_t kind) { return IsPictureKind(kind) ? 0 : kind == kFrameKindAudio ? 1 : 2; }
  struct Run {
    std::map<std::uint32_t, net::FrameReply> ahead;
  };

  std::shared_ptr<net::RecorderLink> link_;
  std::uint8_t source_;
  const store::BankStore& store_;
  BYTE shown_[kMaxCameras] = {};
  Run runs_[3];
  net::FrameReply current_;
  bool lost_ = false;
};

// The copy's own reading of the store.
class ISearchCore::ClipCopyState {
 public:
  explicit ClipCopyState(std::shared_ptr<const store::BankStore> s) : items(std::move(s)) {}
  // A remote source's range, read through `frames`.
  ClipCopyState(std::shared_ptr<const store::BankStore> s, std::unique_ptr<RemoteClipFrames> frames)
      : remote(frames.get()), items(std::move(s), std::move(frames)) {}
  RemoteClipFrames* remote = nullptr;  // owned by items
  store::ClipItems items;
};

namespace {

// What ReqBankSpace reports of a range.
struct BankSpace {
  std::uint32_t frames = 0, blocks = 0;
  std::uint64_t bytes = 0;
  std::int32_t first = 0;
};

// Counts the clip copy's items of [begin, end] over the shown cameras.
BankSpace CountBankSpace(const store::BankStore& s, const BYTE* shown, LONG begin, LONG end) {
  BankSpace b;
  bool any = false;
  const auto& all = s.frames();
  for (std::size_t i = s.Seek(begin); i < all.size() && all[i].time <= end; ++i) {
    const IInxData& r = all[i];
    if (!visible(shown, r.GetCamID())) continue;
    const std::uint8_t k = r.Kind();
    if (IsPictureKind(k)) {
      ++b.frames;
      // The delivered form: the picture head gives way to the tagged head.
      b.bytes += r.PayloadSize() - std::min<std::uint32_t>(r.PayloadSize(), 4) + kPictureHeadGrowth;
    } else if (k == kFrameKindAudio) {
      b.blocks += 2;
    } else if (k != kFrameKindText) {
      continue;
    }
    if (!any) b.first = r.time;
    any = true;
  }
  return b;
}

}  // namespace

void ISearchCore::ReleaseClipCopy() {
  // A remote request still running uses the state.
  if (m_pRemoteClip) WaitRemoteClip();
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
  const BYTE* shown = GetVisibleCam();
  if (std::shared_ptr<const store::BankStore> s = ClipCopyStore()) {
    const BankSpace b = CountBankSpace(*s, shown, begin, end);
    m_bankFrames = b.frames;
    m_bankVideoBytes = b.bytes;
    m_bankAudioBlocks = b.blocks;
    m_bankFirstTime = b.first;
    Post(kMsgBankSpace, 1, 0);
    return true;
  }
  return ReqRemoteBankSpace(begin, end);
}

// The remote source's range: its index is read from the recorder and kept
// as the copy's store, which the play modes then read.
bool ISearchCore::ReqRemoteBankSpace(LONG begin, LONG end) {
  std::array<BYTE, kMaxCameras> shown{};
  std::memcpy(shown.data(), GetVisibleCam(), shown.size());
  std::array<std::string, kMaxCameras> titles;
  for (int c = 0; c < kMaxCameras; ++c) {
    char text[kTitleBytes] = {};
    GetCamLocation(c, text);
    titles[c] = text;
  }
  // The copy's store is replaced on the worker: no request of the old one
  // runs any more, and the program asks nothing until the answer.
  std::uint8_t source = net::kSourceDisk;
  std::shared_ptr<net::RecorderLink> shared = RemoteClipLink(&source);
  if (!shared) return false;
  return RunRemoteClip([this, begin, end, shown, shared, titles = std::move(titles)](net::RecorderLink& link,
                                                                                     std::uint8_t source) {
    std::vector<IInxEntry> entries;
    // A minute past the range too: the copy learns that it has ended from
    // the first item past its end, as it does from a local source.
    const std::int32_t to = end > 0x7FFFFFFF - 1 - kLookPastSeconds ? 0x7FFFFFFF : end + 1 + kLookPastSeconds;
    if (link.dayIndex(source, begin, to, &entries) != net::LinkError::kNone) {
      Post(kMsgBankSpace, 0, 0);
      return;
    }
    std::vector<IInxData> records;
    records.reserve(entries.size());
    // The data-offset field carries the recorder's frame number.
    for (const IInxEntry& e : entries) records.push_back(e.ToRecord(0));
    store::StoreTitles t;
    t.cameras = titles;
    auto s = store::BankStore::FromRecords(store::StoreKind::kRecorderDisk, std::move(t), std::move(records));
    const BankSpace b = CountBankSpace(*s, shown.data(), begin, end);
    auto frames = std::make_unique<RemoteClipFrames>(shared, source, *s, shown.data());
    delete m_pClipState;
    m_pClipState = new ClipCopyState(std::move(s), std::move(frames));
    m_pClipVideo = m_pClipAudio = nullptr;
    m_clipVideoPayload = {};
    m_clipAudioPayload = {};
    m_bankFrames = b.frames;
    m_bankVideoBytes = b.bytes;
    m_bankAudioBlocks = b.blocks;
    m_bankFirstTime = b.first;
    Post(kMsgBankSpace, 1, 0);
  });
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
  m_nPlaybackMode = mode;
  if (std::shared_ptr<const store::BankStore> s = ClipCopyStore()) {
    if (m_pClipState && m_pClipState->remote) ReleaseClipCopy();
    if (!m_pClipState) m_pClipState = new ClipCopyState(std::move(s));
    DeliverClipItem(m_pClipState, mode, time, GetVisibleCam());
    return true;
  }
  // A remote source: served on the worker, from the range ReqBankSpace read
  // (the last request has ended before its state is looked at).
  WaitRemoteClip();
  std::array<BYTE, kMaxCameras> shown{};
  std::memcpy(shown.data(), GetVisibleCam(), shown.size());
  const bool run = m_pClipState && m_pClipState->remote &&
                   RunRemoteClip([this, mode, time, shown](net::RecorderLink&, std::uint8_t) {
                     DeliverClipItem(m_pClipState, mode, time, shown.data());
                   });
  if (!run) DeliverClipItem(nullptr, mode, time, shown.data());  // nothing to copy: the end notices
  return true;
}

void ISearchCore::DeliverClipItem(ClipCopyState* st, int mode, LONG time, const BYTE* shown) {

  if (mode == kModePlayFrom || mode == kModeNext) {
    IInxData* r = st ? st->items.NextPicture(shown, mode == kModePlayFrom, time) : nullptr;
    if (!r) {
      // A recorder that stopped answering is a failed copy, not its end.
      Post(kMsgClipVideo, st && st->remote && st->remote->lost() ? 0 : 2, 0);
      return;
    }
    m_clipVideoPayload.data = st->items.PictureBytes().data();
    m_clipVideoPayload.size = static_cast<DWORD>(st->items.PictureBytes().size());
    std::memset(m_clipVideoPayload.cameraTitle, 0, sizeof m_clipVideoPayload.cameraTitle);
    std::strncpy(m_clipVideoPayload.cameraTitle, st->items.Title(r->GetCamID()).c_str(), 16);
    m_pClipVideo = r;
    Post(kMsgClipVideo, 1, 0);
    return;
  }

  if (mode == kModeExportSplit || mode == kModeExportNext) {
    IInxData* r = st ? st->items.NextAudio(shown, mode == kModeExportSplit, time) : nullptr;
    if (!r) {
      Post(kMsgClipAudio, 0, 0);
      return;
    }
    m_clipAudioPayload.data = st->items.AudioBytes().data();
    m_clipAudioPayload.size = static_cast<DWORD>(st->items.AudioBytes().size());
    std::memset(m_clipAudioPayload.cameraTitle, 0, sizeof m_clipAudioPayload.cameraTitle);
    std::strncpy(m_clipAudioPayload.cameraTitle, st->items.Title(r->GetCamID()).c_str(), 16);
    m_pClipAudio = r;
    Post(kMsgClipAudio, 1, 0);
    return;
  }

  // Text-in transactions: the camera's record carries the block.
  const IInxData* r = st ? st->items.NextTextIn(shown, mode == kModeTextInFrom, time) : nullptr;
  if (!r) {
    Post(kMsgClipTextIn, 0, 0);
    return;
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
}
