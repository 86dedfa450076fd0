// Playback side of the core: the local and backup sources, dates, the loaded
// day, play modes, cameras and the per-camera records.
//
// Sources are bank stores: the local source is "<local drive>:\KTBANK", the
// backup source "<backup drive>:\KUBANK". A source opens on a loader thread
// (IsBusy() is true meanwhile; +990 with 2 steps, +991 at each step); the
// opened store is taken over on the UI thread, which fills m_recDates and
// posts +101, so the public fields are written on the thread that reads
// them. Loading a day works on the opened store's index in memory and runs
// inside ReqRecTimeInfo; +102 follows. Playback runs on the engine's threads
// (core/player.h).
//
// Hand-over to the main window. The handlers of +104 (picture in frame-table
// entry 0), +105 (audio block in the staging buffer) and +114 read the data
// during the message without locks. What a picture or transaction notice
// shows (entry 0, the camera's record, the current camera and the picture
// time) the main window also reads between notices, for a redraw, a capture
// or an export. The player thread therefore stages it, and posts in a row a
// publish message to a window of its own on the main window's thread, the
// notice, and a receipt to its window: posted messages of one thread are
// handled in order, so the publish makes the staged state the core's right
// before the notice's handler runs (see publish()), nothing else comes
// between the two, and the receipt runs once the handler has returned.
// Several staged notices may be on their way at once (kSlots, and the bytes
// their pictures hold): the pictures of one moment, one per camera, go over
// without a wait for each receipt. Before a picture of the next moment the
// player waits for every receipt (PlayOutput::settle), so a setting the main
// window writes while it shows a moment holds from the next one, and a slow
// main window never finds more than one moment queued. A single picture (a
// step, a query's answer), a transaction and the audio staging buffer are
// written only once the last notice's receipt came, and an audio notice
// waits for its own. A handler that opens a modal loop of its own
// lets the receipts through early: the main window's handlers of these
// notices do not. A new request cancels the waiting run; the next run waits
// for the receipt of the last notice before its first moment.
//
// Audio reaches the main window in blocks of one second (16,000 bytes at
// 8000 Hz, 32,000 at 16,000 Hz), the size its audio output copies; the last
// block of a run is filled up with silence. m_pCurReader's kind is the
// block's kind (11, or 13 for 16 kHz) while +105 is handled.
//
// Codes of +100 (lParam, see ISearchCore.h) raised here:
//   kErrStoreMissing     no KTBANK / KUBANK folder on the drive
//   kErrStoreDamaged     "diskinfo" missing, truncated or zeroed
//   kErrBankUnreadable   the store's banks cannot be read
//   kErrDecoder          the H.264 decoder could not be set up
//   kErrNotReady         playback asked for before a day was loaded
//   kErrNotAvailable     cartridge backups, export passes (served elsewhere),
//                        text-in searches without m_bTextInQuery
// Damaged frames (bad entries, payloads, pictures, audio or text-in blocks)
// are skipped and counted; the frames after them still play.
//
// +107: wParam 0 (end form) with lParam 1 when continuous play runs out of
// recording; wParam 1 (stop form) when a first/last/step request finds no
// picture to show.
//
// +106 status (wParam), posted before the work it names, each on the UI
// thread ahead of the answer it precedes:
//   0 kStatusReadingSource  ReqRecDates opens a store (with +990); the main
//                           window also passes pending local dates on
//   1 kStatusSearching      a play-from-a-time request (modes 10, 11, 12, 14,
//                           17, 22) starts looking for its first pictures;
//                           10, 11, 12 and 17 without a time (0) go on from
//                           where play stood, with no search and no status
//   2 kStatusLoadingDay     ReqRecTimeInfo loads a day (before +102)
// Statuses 3 and 4 belong to the remote source.
//
// +124 abort: posted, followed at once by +107 (0, 0), when a running
// request is cut off because its store can no longer be read (a bank file
// cut short or gone since the store was opened); the main window turns the
// pair into one error report. Requests the program itself replaces or ends
// (a newer play mode, mode 2, ReqRecDates, ReqRecTimeInfo, CancelLoading,
// ResetAgent, EndSearch) end silently: the program knows of them, and an
// abort notice would turn the first picture of its next request into an
// error report.
//
// Readings of the playback settings:
// - m_nFrameDelay paces fast forward and rewind: the recorded gaps scaled by
//   m_nFrameDelay / 4000 (1000 = 4x, 500 = 8x, 250 = 16x, 0 = as fast as
//   the main window takes pictures). Play, back and the go-to modes keep the
//   recorded pace.
// - setPlayAllFrame(false) lets fast forward and rewind show key pictures
//   only; true shows every picture. Either way a main window slower than the
//   pace makes pictures skipped (counted), never a queue.
// - setSkip(n) shows one of every n + 1 pictures of each camera.
// - ReqRecDates while a source is opening is refused (false); the program
//   retries. CancelLoading drops the answer of an opening in progress.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/audio_decoders.h"
#include "core/h264_decoder.h"
#include "core/player.h"
#include "playback_stats.h"
#include "searchcore/IInxData.h"
#include "searchcore/ISearchCore.h"
#include "searchcore/net/recorder_link.h"
#include "SearchCore_remote.h"
#include "searchcore/store/bank_store.h"
#include "searchcore/store/store_layout.h"
#include "sha256.h"
#include "win32/user.h"

using namespace searchcore;
namespace eng = vistrel::searchcore::engine;
namespace net = searchcore::net;

namespace {

void copyDrive(char (&target)[8], const char* drive) {
  std::memset(target, 0, sizeof target);
  if (drive) std::strncpy(target, drive, sizeof target - 1);
}

void copyTitle(char* text, const std::string& title) {
  if (!text) return;
  const std::size_t n = std::min<std::size_t>(title.size(), kTitleBytes - 1);
  std::memcpy(text, title.data(), n);
  text[n] = '\0';
}

bool isCamera(int camera) { return camera >= 0 && camera < kMaxCameras; }

// Bank names as the program shows them: "00001, 00003".
CString bankList(const std::vector<std::string>& banks) {
  CString list;
  for (const std::string& bank : banks) {
    if (!list.IsEmpty()) list += ", ";
    list += bank.c_str();
  }
  return list;
}

char driveLetter(const char* drive) {
  if (!drive) return 0;
  const char c = drive[0];
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ? c : 0;
}

// Local midnight of the day holding `t`, and of the day after.
std::int32_t dayStart(std::int32_t t, int addDays = 0) {
  std::time_t tt = t;
  std::tm tm{};
  localtime_r(&tt, &tm);
  tm.tm_hour = 0;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  tm.tm_mday += addDays;
  tm.tm_isdst = -1;
  return static_cast<std::int32_t>(std::mktime(&tm));
}

LONG errorFor(store::StoreError e) {
  switch (e) {
    case store::StoreError::kNoStore:
      return kErrStoreMissing;
    case store::StoreError::kNoDiskInfo:
    case store::StoreError::kBadDiskInfo:
      return kErrStoreDamaged;
    default:
      return kErrBankUnreadable;
  }
}

store::StoreTitles titlesOf(const net::Titles& t) {
  store::StoreTitles s;
  s.recorderName = t.recorderName;
  s.site = t.site;
  for (std::size_t c = 0; c < net::kCameras; ++c) s.cameras[c] = t.cameras[c];
  for (std::size_t c = 0; c < net::kSensors; ++c) s.sensors[c] = t.sensors[c];
  return s;
}

// Each step of a remote opening (connecting, the version, the login, each
// request) must answer within this, well inside the program's 20 s wait.
constexpr int kRemoteStepMs = 5000;

constexpr UINT kMsgReceipt = WM_APP + 0x104;
constexpr UINT kMsgPublish = WM_APP + 0x105;  // what the next notice shows becomes the core's
constexpr UINT kMsgOpened = WM_APP + 0x101;  // the loader thread's store is ready to take over
eng::PlayClock* g_clockOverride = nullptr;
constexpr char kReceiptClass[] = "VistrelSearchCoreReceipt";

}  // namespace

// ---- The engine behind the playback methods ---------------------------------

class ISearchCore::PlaybackEngine : public eng::PlayOutput, public eng::ItemStore {
  struct Stage;

 public:
  PlaybackEngine(ISearchCore& core, int threads)
      : core_(core),
        clock_(g_clockOverride ? *g_clockOverride : steady_),
        pool_(threads),
        player_(pool_, *this, clock_) {
    player_.frameDelay = &core.m_nFrameDelay.atomic();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &PlaybackEngine::receiptProc;
    wc.lpszClassName = kReceiptClass;
    RegisterClassA(&wc);  // fails harmlessly when already registered
    receiptWnd_ = CreateWindowExA(0, kReceiptClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (receiptWnd_) SetWindowLongPtrA(receiptWnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  ~PlaybackEngine() override {
    closeRemote();
    player_.stop();
    if (loader_.joinable()) loader_.join();
    if (receiptWnd_) {
      SetWindowLongPtrA(receiptWnd_, GWLP_USERDATA, 0);
      DestroyWindow(receiptWnd_);
    }
  }

  eng::Player& player() { return player_; }
  const eng::PlayStats& stats() const { return player_.stats; }

  // ---- source -----------------------------------------------------------------
  // An opening the program cancelled is no longer its business: its answer
  // is dropped, and a new one may begin at once.
  bool opening() const { return opening_.load() && !cancelOpen_.load(); }

  // Clears the way for a new opening. One still running is refused unless
  // it was cancelled; a cancelled one is waited for and its answer dropped
  // here, as the UI thread (the only one that could take it over) is the
  // one asking: a second LOCAL right behind the first, or the program's own
  // opening at start with a press on LOCAL behind it, opens the source
  // rather than being refused for as long as the first is in flight.
  bool makeWayForOpening() {
    if (opening()) return false;
    if (loader_.joinable()) loader_.join();
    std::optional<Opened> dropped;
    {
      std::lock_guard lock(openMutex_);
      dropped.swap(opened_);
      pendingLink_.reset();
    }
    if (dropped && dropped->link) dropped->link->close();
    opening_ = false;
    return true;
  }

  // Opens the store on the loader thread; takeOver() runs on the UI thread
  // when it is done. False when an opening is already running.
  bool beginOpen(char drive, bool local, LONG cutoff) {
    if (!makeWayForOpening()) return false;
    closeRemote();
    opening_ = true;
    cancelOpen_ = false;
    core_.Post(kMsgBusy, 2, 0);
    core_.Post(kMsgStatus, kStatusReadingSource);
    loader_ = std::thread([this, drive, local, cutoff] {
      std::shared_ptr<const store::BankStore> s;
      store::StoreError e = store::StoreError::kNoStore;
      if (drive)
        e = store::BankStore::OpenDrive(drive, local ? store::StoreKind::kRecorderDisk : store::StoreKind::kRestoredBackup,
                                        &s);
      core_.Post(kMsgProgress, 1, 0);
      Opened o;
      o.error = e;
      o.store = std::move(s);
      o.local = local;
      o.cutoff = cutoff;
      finishLoading(std::move(o));
    });
    return true;
  }
  void cancelOpen() {
    cancelOpen_ = true;
    std::shared_ptr<net::RecorderLink> pending;
    {
      std::lock_guard lock(openMutex_);
      pending = pendingLink_;
    }
    if (pending) pending->close();  // wakes a loader thread waiting on the recorder
  }

  // ---- remote source ------------------------------------------------------------
  struct RemoteTarget {
    std::string host;
    int port = 0;
    net::RecorderLink::LoginFields login;
    std::uint8_t source = net::kSourceDisk;
    LONG cutoff = 0;
  };

  // Connects and logs in on the loader thread, then reads the recorder's
  // information and dates; takeOver() makes it the source. False when an
  // opening is already running.
  bool beginOpenRemote(RemoteTarget target) {
    if (!makeWayForOpening()) return false;
    closeRemote();
    opening_ = true;
    cancelOpen_ = false;
    auto link = std::make_shared<net::RecorderLink>();
    link->requestTimeoutMs = kRemoteStepMs;
    {
      std::lock_guard lock(openMutex_);
      pendingLink_ = link;
    }
    core_.Post(kMsgBusy, 2, 0);
    core_.Post(kMsgStatus, kStatusConnecting);
    loader_ = std::thread([this, target = std::move(target), link] {
      Opened o;
      o.what = Opened::What::Remote;
      o.link = link;
      o.source = target.source;
      o.linkError = link->open(target.host, target.port, target.login, kRemoteStepMs);
      if (o.linkError == net::LinkError::kNone) {
        core_.Post(kMsgStatus, kStatusWaitingRecorder);
        o.linkError = link->info(target.source, &o.info);
        if (o.linkError == net::LinkError::kNone && o.info.status == net::kStatusOk)
          o.linkError = link->dates(target.source, target.cutoff, &o.days);
      }
      core_.Post(kMsgProgress, 1, 0);
      finishLoading(std::move(o));
    });
    return true;
  }

  // Reads the index of [from, to) from the recorder on the loader thread;
  // takeOver() loads it as the day.
  bool beginLoadRemoteDay(std::int32_t from, std::int32_t to) {
    std::shared_ptr<net::RecorderLink> link = currentLink();
    if (!link || !makeWayForOpening()) return false;
    player_.load({}, nullptr);
    opening_ = true;
    cancelOpen_ = false;
    loader_ = std::thread([this, link, from, to, source = remoteSource_] {
      Opened o;
      o.what = Opened::What::RemoteDay;
      o.dayFrom = from;
      o.dayTo = to;
      o.linkError = link->dayIndex(source, from, to, &o.entries);
      finishLoading(std::move(o));
    });
    return true;
  }

  bool remote() const { return currentLink() != nullptr; }
  // The open remote source's link, for the remote clip copy.
  std::shared_ptr<net::RecorderLink> clipLink(std::uint8_t* source) const {
    *source = remoteSource_;
    return currentLink();
  }
  // The recorder's information while a remote source is open.
  const net::InfoReply* remoteInfo() const { return remote() ? &remoteInfo_ : nullptr; }

  // Ends the remote session, if any (a read waiting on it returns at once).
  void closeRemote() {
    std::shared_ptr<net::RecorderLink> pending, open;
    {
      std::lock_guard lock(openMutex_);
      pending = pendingLink_;
    }
    {
      std::lock_guard lock(linkMutex_);
      open = std::move(link_);
    }
    if (pending) pending->close();
    if (open) open->close();
  }

  void setStore(std::shared_ptr<const store::BankStore> s) {
    player_.load({}, nullptr);
    std::lock_guard lock(readMutex_);
    store_ = std::move(s);
    reader_ = store_ ? std::make_unique<store::FrameReader>(store_) : nullptr;
    collectTransactions();
  }
  const store::BankStore* bankStore() const { return store_.get(); }
  std::shared_ptr<const store::BankStore> sharedStore() const { return remote() ? nullptr : store_; }

  // A new source is asked for: the open one and everything read of it go.
  void forgetSource() {
    setStore(nullptr);
    core_.m_recDates.RemoveAll();
    core_.m_szDamagedBanks.Empty();
    core_.m_loadedDay = 0;
    core_.m_nSourceType = kSourceNone;
    core_.m_pCurReader = nullptr;
    core_.m_pNetworkReader = nullptr;
    std::memset(core_.m_osdFilled, 0, sizeof core_.m_osdFilled);
    dropStage();
  }

  // The frames of [from, to) as the player's index, with the whole
  // store's transactions for the text-in searches. While a query runs the
  // index is the whole store's: a search walks every day of its period, as
  // a recorder searches, whichever day is loaded. The index reads the
  // store's frames as the player reaches them (the store's pages and their
  // cache), so a month's search holds no more of it in memory than a day's.
  void loadSpan(std::int32_t from, std::int32_t to) {
    span_ = {from, to};
    if (wholeSource_) {
      from = std::numeric_limits<std::int32_t>::min();
      to = std::numeric_limits<std::int32_t>::max();
    }
    eng::ItemIndex index;
    if (store_) {
      const std::size_t begin = store_->Seek(from);
      index = eng::ItemIndex(std::make_shared<const StoreSpan>(store_, begin, std::max(begin, store_->Seek(to))));
    }
    exportIndex_ = index;
    exportAudioRead_ = false;
    exportAudio_.clear();
    exportNext_ = 0;
    exportPcm_.clear();
    player_.load(std::move(index), std::shared_ptr<eng::ItemStore>(this, [](eng::ItemStore*) {}), transactions_);
  }

  // The frames [begin, end) of a store, read from it on demand. Every
  // frame the store gives has a known kind; one it no longer gives (an
  // index changed since opening) is an item the player passes over.
  class StoreSpan : public eng::ItemIndex::Source {
   public:
    StoreSpan(std::shared_ptr<const store::BankStore> store, std::size_t begin, std::size_t end)
        : store_(std::move(store)), begin_(begin), end_(end) {}
    std::size_t size() const override { return end_ - begin_; }
    eng::IndexItem at(std::size_t i) const override {
      eng::IndexItem it;
      if (!itemOf(store_->frames()[begin_ + i], begin_ + i, &it)) it.kind = eng::ItemKind::Event;
      return it;
    }
    // From the store's minutes: a first or last picture over a month reads
    // no more of the index than it must.
    std::uint32_t pictureCameras() const override {
      if (end_ <= begin_) return 0;
      return store_->CamerasBetween(store_->frames()[begin_].time, store_->frames()[end_ - 1].time);
    }

   private:
    std::shared_ptr<const store::BankStore> store_;
    std::size_t begin_, end_;
  };

  // A query's bracket: the player's index becomes the whole store's, and
  // the loaded day's again once the query ends.
  void searchWholeSource(bool on) {
    if (wholeSource_ == on) return;
    wholeSource_ = on;
    if (store_ && !remote()) loadSpan(span_.first, span_.second);
  }

  // A store record as an item of the player's index; false for records
  // the player has no use for (`out` is filled all the same).
  static bool itemOf(const IInxData& r, std::size_t handle, eng::IndexItem* out) {
    eng::IndexItem it;
    it.timeMs = static_cast<std::int64_t>(r.time) * 1000 + r.ticks * 4;
    it.handle = handle;
    it.payloadSize = r.PayloadSize();
    it.camera = r.GetCamID();
    it.sizeCode = r.SizeCode();
    it.flags = r.flags;
    it.marks = r.Marks();
    const std::uint8_t k = r.Kind();
    if (IsKeyPictureKind(k))
      it.kind = eng::ItemKind::KeyPicture;
    else if (IsPictureKind(k))
      it.kind = eng::ItemKind::Picture;
    else if (k == kFrameKindAudio)
      it.kind = eng::ItemKind::Audio;
    else if (k == kFrameKindText)
      it.kind = eng::ItemKind::TextIn;
    it.audioRate = store::kAudioG726Rate;
    *out = it;
    return IsKnownFrameKind(k);
  }

  // Every transaction of the open store, in time order: a text-in search
  // goes on across the days as a recorder's does, whichever day is loaded.
  // A remote source's store holds the loaded day only.
  void collectTransactions() {
    auto list = std::make_shared<std::vector<eng::IndexItem>>();
    if (store_) {
      const auto& frames = store_->frames();
      eng::IndexItem it;
      for (const std::size_t i : store_->TextInFrames())
        if (itemOf(frames[i], i, &it)) list->push_back(it);
    }
    eng::Player::sortIndex(*list);
    transactions_ = std::move(list);
  }

  // ItemStore: payloads through the store's reader (player thread only).
  bool read(const eng::IndexItem& item, std::vector<std::uint8_t>& out) override {
    std::lock_guard lock(readMutex_);
    lastLost_ = false;
    if (std::shared_ptr<net::RecorderLink> link = currentLink()) {
      if (!store_ || item.handle >= store_->frames().size()) return false;
      net::FrameReply reply;
      if (!remoteFrame(link, item.handle, &reply)) {
        lastLost_ = true;  // the recorder is gone: the request cannot go on
        return false;
      }
      if (reply.status != net::kStatusOk) return false;
      out = std::move(reply.data);
      return true;
    }
    if (!reader_ || item.handle >= store_->frames().size()) return false;
    store::Frame f;
    const store::StoreError e = reader_->Read(store_->frames()[item.handle], &f);
    if (e != store::StoreError::kOk) {
      // Every size was checked against the files at opening: a read that
      // comes short means the file was cut or the disk went away since.
      lastLost_ = e == store::StoreError::kReadFailed;
      return false;
    }
    out.assign(f.data, f.data + f.size);
    return true;
  }
  bool lastReadLost() const override { return lastLost_; }

  // Remote frames come in runs: a read that follows the last one closely
  // (forward play, hidden cameras skipped) fetches the next frames of the
  // index with it in one exchange, which the next reads take; any other
  // read (a seek, reverse play, a step) fetches only its own frame.
  // False when the recorder is gone. Under readMutex_.
  bool remoteFrame(const std::shared_ptr<net::RecorderLink>& link, std::size_t handle, net::FrameReply* out) {
    constexpr std::size_t kRun = 64, kGap = 64;
    const auto& frames = store_->frames();
    const std::uint32_t number = frames[handle].DataOffset();
    if (aheadLink_.lock() != link || aheadSource_ != remoteSource_) {
      ahead_.clear();
      aheadLink_ = link;
      aheadSource_ = remoteSource_;
      lastHandle_ = kNoHandle;
    }
    const bool forward = lastHandle_ != kNoHandle && handle > lastHandle_ && handle - lastHandle_ <= kGap;
    lastHandle_ = handle;
    if (auto it = ahead_.find(number); it != ahead_.end()) {
      *out = std::move(it->second);
      ahead_.erase(it);
      return true;
    }
    ahead_.clear();
    std::vector<std::uint32_t> numbers{number};
    for (std::size_t h = handle + 1; forward && h < frames.size() && numbers.size() < kRun; ++h)
      numbers.push_back(frames[h].DataOffset());
    std::vector<net::FrameReply> replies;
    if (link->frames(remoteSource_, numbers, &replies) != net::LinkError::kNone) return false;
    *out = std::move(replies[0]);
    for (std::size_t i = 1; i < replies.size(); ++i) ahead_.emplace(numbers[i], std::move(replies[i]));
    return true;
  }

  // ---- PlayOutput ---------------------------------------------------------------
  bool picture(const eng::IndexItem& item, const eng::YuvPicture& pic, int stepForm, eng::Cancel& cancel) override {
    bool handed = true;
    return heldPicture(item, std::make_shared<const eng::YuvPicture>(pic), stepForm, cancel, handed);
  }

  bool heldPicture(const eng::IndexItem& item, std::shared_ptr<const eng::YuvPicture> held, int stepForm,
                   eng::Cancel& cancel, bool& handedOver) override {
    static const eng::YuvPicture none;
    const eng::YuvPicture& pic = held ? *held : none;
    // Once a slot is free the notice goes out, whatever comes after.
    handedOver = waitSlot(pic.empty() ? 0 : pic.bytes(), cancel);
    if (!handedOver) return false;
    const int cam = item.camera;
    Stage s;
    {
      std::lock_guard lock(mutex_);
      if (!pic.empty()) {
        BYTE* entry0 = core_.m_pFrameTable ? core_.m_pFrameTable[0] : nullptr;
        if (!entry0 || pic.bytes() > kFrameEntryBytes) return true;
        s.held = std::move(held);
      }
      s.camera = cam;
      s.picture = true;
      OSDData& o = s.record;
      o.time = static_cast<LONG>(item.timeMs / 1000);
      o.subSecond = static_cast<BYTE>((item.timeMs % 1000) / 4);
      o.flags = (item.flags & ~kOsdNumberMask) | (cam >= 16 ? kOsdCameraHigh : 0);
      o.resolution = item.sizeCode;
      o.camera = static_cast<BYTE>((cam & 0x0F) << 4);
      o.status = item.marks & (kOsdStatusT | kOsdStatusS | kOsdStatusM);
      o.width = pic.width;
      o.height = pic.height;
      o.crop = 0;
      if (store_) copyTitleInto(o.cameraTitle, sizeof o.cameraTitle, store_->titles().cameras[cam]);
    }
    // A query step, or the picture an image request waits for, is a single
    // image.
    if (queryStep() || queryImage_.exchange(false)) return handOver(kMsgSingleImage, 1, cam, cancel, &s);
    return handOver(kMsgImageReady, static_cast<WPARAM>(stepForm), cam, cancel, &s);
  }

  // The running request is a query's picture step: it answers with single
  // images.
  bool queryStep() const {
    if (!player_.queryMode.load()) return false;
    switch (player_.mode()) {
      case kModePrevious:
      case kModeNext:
      case kModePlayFrom:
      case kModeExplicitTime:
      case kModeTextInResult:
        return true;
      default:
        return false;
    }
  }

  // BeginQueryImage / EndQueryImage: the next picture answers an image
  // request.
  void setQueryImage(bool on) { queryImage_ = on; }

  bool audio(const eng::IndexItem& item, const std::int16_t* pcm, std::size_t samples, bool newRun,
             eng::Cancel& cancel) override {
    if (newRun) {
      pending_.clear();
      restart_ = true;
    }
    pending_.insert(pending_.end(), pcm, pcm + samples);
    pendingTime_ = item.timeMs;
    const std::size_t block = blockSamples();
    while (pending_.size() >= block) {
      if (!sendAudio(pending_.data(), block, cancel)) return false;
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(block));
    }
    return true;
  }

  bool textIn(const eng::IndexItem& item, const std::vector<std::uint8_t>& block, eng::Cancel& cancel) override {
    if (!store::TextInBlockValid(block.data(), block.size())) return true;  // damaged: skipped
    if (!waitIdle(cancel)) return false;
    const int cam = item.camera;
    textNumber_ = textNumber_ % kOsdNumberMask + 1;
    // A text-in search, and a query's chosen transaction, answer with the
    // transaction notice; during play the shown transaction is redrawn.
    const int mode = player_.mode();
    const bool answer =
        mode == kModeTextInNext || mode == kModeTextInQuery || (mode == kModeTextInResult && player_.queryMode.load());
    Stage s;
    {
      std::lock_guard lock(mutex_);
      s.camera = cam;
      s.text = true;
      s.textBlock = block;
      OSDData& o = s.record;
      o.textInTime = static_cast<LONG>(item.timeMs / 1000);
      o.textInSubSecond = static_cast<BYTE>((item.timeMs % 1000) / 4);
      o.textInFlags = textNumber_ | (cam >= 16 ? kOsdCameraHigh : 0);
      o.textInCamera = static_cast<BYTE>((cam & 0x0F) << 4);
      // The record describes the transaction (its time and camera) when it
      // answers a search, and a query's chosen one only when the camera
      // shows no picture of its own.
      s.textDescribes = answer;
      s.textDescribesUnshownOnly = mode == kModeTextInResult;
    }
    return handOver(answer ? kMsgTextInItem : kMsgTextInRedraw, 1, cam, cancel, &s);
  }

  bool textInReadable(const std::vector<std::uint8_t>& block) const override {
    return store::TextInBlockValid(block.data(), block.size());
  }

  void textInEnded(eng::Cancel& cancel) override {
    if (waitIdle(cancel)) core_.Post(kMsgTextInItem, 0, 0);
  }

  // The run's store could not be read any more: the abort notice, then the
  // end notice it turns into one error report (blank view).
  void aborted() override {
    pending_.clear();
    core_.Post(kMsgAbort);
    core_.Post(kMsgPlaybackEnd, 0, 0);
  }

  void ended(bool ranOut, eng::Cancel& cancel) override {
    if (ranOut && !pending_.empty()) {  // the last second, filled up with silence
      pending_.resize(blockSamples(), 0);
      if (!sendAudio(pending_.data(), pending_.size(), cancel)) return;
    }
    pending_.clear();
    if (queryStep()) {
      // A query step found no picture.
      if (waitIdle(cancel)) core_.Post(kMsgSingleImage, 0, 0);
      return;
    }
    // Play that ran out of data posts the stop form, which returns the play
    // panels to STOP; a request that found no picture the end form (view
    // blanked). A replaced or stopped request ends silently: the check and
    // the post hold the lock cancelled() takes, so once a run is cancelled
    // its end is either posted already or never.
    std::lock_guard lock(mutex_);
    if (!cancel.cancelled()) core_.Post(kMsgPlaybackEnd, ranOut ? 1 : 0, ranOut ? 1 : 0);
  }

  // A replaced or stopped run waiting for the main window's receipt sees
  // its flag at once: a query step's next request is queued behind it. Also
  // the barrier behind which no end of the cancelled run is posted.
  void cancelled() override {
    std::lock_guard lock(mutex_);
    cv_.notify_all();
  }

  bool settle(eng::Cancel& cancel) override { return waitIdle(cancel); }

  // A notice without a picture finds its slot free and nothing to let go
  // of (the pictures shown are let go on the run's thread).
  bool handsOverAtOnce() override {
    std::lock_guard lock(mutex_);
    return receiptWnd_ && core_.m_hMainWnd && posted_ - handed_ + 1 < kSlots && released_.empty();
  }

  // ---- The video save's audio (UI thread) ----------------------------------------------
  // Stages the next second of `camera`'s audio into the staging buffer and
  // its record (time of the block's first sample) into `record`. A restart
  // goes to the first block at or after `fromMs` and starts the G.726 stream
  // anew; otherwise the blocks follow on from the last one. A run of audio
  // that ends inside a second is filled up with silence. False when no audio
  // is left.
  bool stageExportAudio(bool restart, std::int64_t fromMs, int camera, IInxData& record) {
    if (!exportAudioRead_) {  // the span's audio, once a save asks for it
      for (std::size_t i = 0; i < exportIndex_.size(); ++i) {
        const eng::IndexItem it = exportIndex_[i];
        if (it.kind == eng::ItemKind::Audio) exportAudio_.push_back(it);
      }
      exportAudioRead_ = true;
    }
    const bool anyOfCamera = std::any_of(exportAudio_.begin(), exportAudio_.end(),
                                         [&](const eng::IndexItem& it) { return it.camera == camera; });
    auto wanted = [&](const eng::IndexItem& it) { return !anyOfCamera || it.camera == camera; };
    if (restart || exportCamera_ != camera) {
      exportNext_ = 0;
      while (exportNext_ < exportAudio_.size() &&
             (exportAudio_[exportNext_].timeMs < fromMs || !wanted(exportAudio_[exportNext_])))
        ++exportNext_;
      exportPcm_.clear();
      exportDecoders_.reset(camera);
      exportCamera_ = camera;
    }
    const std::size_t block = blockSamples();
    std::vector<std::uint8_t> payload;
    std::vector<std::int16_t> pcm;
    while (exportPcm_.size() < block && exportNext_ < exportAudio_.size()) {
      const eng::IndexItem& it = exportAudio_[exportNext_++];
      if (!wanted(it)) continue;
      // A damaged block is passed over, as in play.
      if (!read(it, payload) || !exportDecoders_.decode(it.camera, it.audioRate, payload, pcm)) continue;
      if (exportPcm_.empty()) exportPcmMs_ = it.timeMs;
      exportPcm_.insert(exportPcm_.end(), pcm.begin(), pcm.end());
    }
    if (exportPcm_.empty() || !core_.m_pAudioStaging) return false;
    const std::size_t samples = std::min(block, exportPcm_.size());
    const std::size_t bytes = std::min(block * 2, kAudioStagingBytes);
    std::memset(core_.m_pAudioStaging, 0, bytes);
    for (std::size_t i = 0; i < samples && 2 * i + 1 < bytes; ++i) {
      core_.m_pAudioStaging[2 * i] = static_cast<BYTE>(exportPcm_[i] & 0xFF);
      core_.m_pAudioStaging[2 * i + 1] = static_cast<BYTE>((static_cast<std::uint16_t>(exportPcm_[i]) >> 8) & 0xFF);
    }
    exportPcm_.erase(exportPcm_.begin(), exportPcm_.begin() + static_cast<std::ptrdiff_t>(samples));
    record.Clear();
    record.time = static_cast<std::int32_t>(exportPcmMs_ / 1000);
    record.ticks = static_cast<std::uint8_t>(exportPcmMs_ % 1000 / 4);
    record.kindByte = kFrameKindAudio;
    record.SetCamera(camera);
    exportPcmMs_ += static_cast<std::int64_t>(samples) * 1000 / static_cast<std::int64_t>(block);
    reader_frame_.kind = core_.isTamsaCard() ? 13 : kFrameKindAudio;
    reader_frame_.data = core_.m_pAudioStaging;
    reader_frame_.size = static_cast<DWORD>(bytes);
    return true;
  }

  bool decoderOk() const { return decoderOk_; }

  ISearchCore::ReaderFrame reader_frame_;

 private:
  static void copyTitleInto(char* dst, std::size_t n, const std::string& s) {
    const std::size_t k = std::min(n - 1, s.size());
    std::memcpy(dst, s.data(), k);
    dst[k] = '\0';
  }

  std::size_t blockSamples() const { return static_cast<std::size_t>(core_.getAudioSamplesPerSec()); }

  bool sendAudio(const std::int16_t* pcm, std::size_t samples, eng::Cancel& cancel) {
    if (!waitIdle(cancel)) return false;
    if (!core_.m_pAudioStaging) return true;
    const std::size_t bytes = std::min(samples * 2, kAudioStagingBytes);
    // 16-bit little-endian samples.
    for (std::size_t i = 0; i < bytes / 2; ++i) {
      core_.m_pAudioStaging[2 * i] = static_cast<BYTE>(pcm[i] & 0xFF);
      core_.m_pAudioStaging[2 * i + 1] = static_cast<BYTE>((static_cast<std::uint16_t>(pcm[i]) >> 8) & 0xFF);
    }
    reader_frame_.kind = core_.isTamsaCard() ? 13 : kFrameKindAudio;
    reader_frame_.data = core_.m_pAudioStaging;
    reader_frame_.size = static_cast<DWORD>(bytes);
    // A new run, or the program asked for a restart through the reader.
    // (the program's threads set audioRestart while this thread takes it:
    // both sides through std::atomic_ref)
    const bool restart = std::atomic_ref<BYTE>(reader_frame_.audioRestart).exchange(0) != 0 || restart_;
    restart_ = false;
    ++audioSeq_;
    return handOver(kMsgAudioBlock, 0, restart ? 1000 + audioSeq_ % 1000 + 1 : 1, cancel);
  }

  // Waits until the last notice's handler has returned (a cancelled run
  // stops waiting; the next run waits again before it writes).
  bool waitIdle(eng::Cancel& cancel) { return waitHanded(posted_, cancel); }

  // Waits until a notice showing a picture of `bytes` (0: none) can be
  // staged: fewer than a few notices are on their way, and what their
  // pictures hold stays below kStagedBytes. A run that finds the slots full
  // waits until half of them are free, so it wakes once for several
  // receipts.
  bool waitSlot(std::size_t bytes, eng::Cancel& cancel) {
    const std::uint64_t slots = std::clamp<std::uint64_t>(kStagedBytes / std::max<std::size_t>(bytes, 1), 1, kSlots);
    std::uint64_t posted;
    {
      std::unique_lock lock(mutex_);
      if (posted_ - handed_ < slots) {
        releaseHeld(lock);
        return !cancel.cancelled();
      }
      posted = posted_;
    }
    return waitHanded(posted - slots / 2, cancel);
  }

  // Waits until `seq` notices have been handled. The receipts wake the
  // run only once they reach it; cancelled() wakes it at once. Pictures
  // the main window has shown are let go here, on the run's thread, where
  // the pool hands their buffers out again.
  bool waitHanded(std::uint64_t seq, eng::Cancel& cancel) {
    std::unique_lock lock(mutex_);
    wantHanded_ = seq;
    cv_.wait(lock, [&] { return handed_ >= seq || cancel.cancelled(); });
    wantHanded_ = 0;
    releaseHeld(lock);
    return !cancel.cancelled();
  }

  // A stage done with (shown or dropped) hands its picture to the run's
  // thread, which lets it go in releaseHeld(); under mutex_.
  void releaseLater(Stage& s) {
    if (s.held) released_.push_back(std::move(s.held));
  }

  // Lets go of the pictures published since the last call (outside the lock).
  template <class Lock>
  void releaseHeld(Lock& lock) {
    if (released_.empty()) return;
    std::vector<std::shared_ptr<const eng::YuvPicture>> gone;
    gone.swap(released_);
    lock.unlock();
    gone.clear();
    lock.lock();
  }

  // `stage`: the notice shows what it holds, which becomes the core's state
  // right before the notice is handled. A staged notice returns at once (a
  // later one waits for a slot); any other waits for its receipt.
  bool handOver(UINT msg, WPARAM w, LPARAM l, eng::Cancel& cancel, Stage* stage = nullptr) {
    std::uint64_t seq;
    {
      std::lock_guard lock(mutex_);
      seq = ++posted_;
      if (stage) {
        stage->seq = seq;
        stages_.push_back(std::move(*stage));
      }
    }
    // The post publishes what was written before it (the queue's lock). The
    // publish, the notice and its receipt follow each other in the queue:
    // nothing the main window posts itself meanwhile sees the staged state
    // before its notice.
    const vistrel::win32::PostedMessage row[] = {{receiptWnd_, kMsgPublish, static_cast<WPARAM>(seq), 0},
                                                 {core_.m_hMainWnd, msg, w, l},
                                                 {receiptWnd_, kMsgReceipt, 0, 0}};
    const int first = stage ? 0 : 1;
    if (!receiptWnd_ || !core_.m_hMainWnd || vistrel::win32::postMessagesInRow(row + first, 3 - first) != 3 - first) {
      std::lock_guard lock(mutex_);
      if (stage && !stages_.empty() && stages_.back().seq == seq) {  // nobody shows it
        releaseLater(stages_.back());
        stages_.pop_back();
      }
      handed_ = posted_;  // nobody to wait for
      return true;
    }
    if (stage) return true;
    std::unique_lock lock(mutex_);
    wantHanded_ = seq;
    cv_.wait(lock, [&] { return handed_ >= seq || cancel.cancelled(); });
    wantHanded_ = 0;
    return handed_ >= seq;
  }

  // On the main window's thread, right before the notice that shows it: the
  // staged picture, record, current camera and picture time of notice `seq`
  // become the core's.
  void publish(std::uint64_t seq) {
    std::lock_guard lock(mutex_);
    while (!stages_.empty() && stages_.front().seq < seq) {  // not shown (cannot happen: kept in step)
      releaseLater(stages_.front());
      stages_.pop_front();
    }
    if (stages_.empty() || stages_.front().seq != seq) return;
    Stage& s = stages_.front();
    const int cam = s.camera;
    OSDData& o = core_.m_osd[cam];
    const OSDData& r = s.record;
    if (s.picture) {
      BYTE* entry0 = core_.m_pFrameTable ? core_.m_pFrameTable[0] : nullptr;
      // The decoder's planes go straight into the frame table's entry.
      if (s.held && entry0) s.held->copyTo(entry0);
      o.time = r.time;
      o.subSecond = r.subSecond;
      o.flags = r.flags;
      o.resolution = r.resolution;
      o.camera = r.camera;
      o.status = r.status;
      o.width = r.width;
      o.height = r.height;
      o.crop = r.crop;
      std::memcpy(o.cameraTitle, r.cameraTitle, sizeof o.cameraTitle);
      core_.m_osdFilled[cam] = true;
      core_.m_nCurrentCamera = cam;
      core_.m_camImageTime[cam] = o.time;
      reader_frame_.kind = kFrameKindKey;
    }
    if (s.text) {
      // The record points at the block until the camera's next one.
      textBlocks_[cam].swap(s.textBlock);
      o.textIn.bytes = textBlocks_[cam].data();
      o.textIn.size = static_cast<DWORD>(textBlocks_[cam].size());
      o.textInTime = r.textInTime;
      o.textInSubSecond = r.textInSubSecond;
      o.textInFlags = r.textInFlags;
      o.textInCamera = r.textInCamera;
      if (s.textDescribes && (!s.textDescribesUnshownOnly || !core_.m_osdFilled[cam])) {
        o.time = o.textInTime;
        o.subSecond = o.textInSubSecond;
        o.camera = o.textInCamera;
        o.flags = (o.flags & ~kOsdCameraHigh) | (cam >= 16 ? kOsdCameraHigh : 0);
        core_.m_osdFilled[cam] = true;
      }
    }
    releaseLater(s);
    stages_.pop_front();
  }

  // A source that goes takes the pictures not yet shown with it.
  void dropStage() {
    std::lock_guard lock(mutex_);
    for (Stage& s : stages_)
      releaseLater(s);
    stages_.clear();
  }

  static LRESULT CALLBACK receiptProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == kMsgOpened) {
      auto* self = reinterpret_cast<PlaybackEngine*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
      if (self) self->takeOver();
      return 0;
    }
    if (msg == kMsgPublish) {
      if (auto* self = reinterpret_cast<PlaybackEngine*>(GetWindowLongPtrA(wnd, GWLP_USERDATA)))
        self->publish(static_cast<std::uint64_t>(w));
      return 0;
    }
    if (msg == kMsgReceipt) {
      auto* self = reinterpret_cast<PlaybackEngine*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
      if (self) {
        std::lock_guard lock(self->mutex_);
        ++self->handed_;
        if (self->wantHanded_ && self->handed_ >= self->wantHanded_) self->cv_.notify_all();
      }
      return 0;
    }
    return DefWindowProcA(wnd, msg, w, l);
  }

  void takeOver() {
    std::optional<Opened> taken;
    {
      std::lock_guard lock(openMutex_);
      taken.swap(opened_);
    }
    // The answer of an opening a newer one replaced was dropped already.
    if (!taken) return;
    Opened o = std::move(*taken);
    if (loader_.joinable()) loader_.join();
    opening_ = false;
    if (o.what == Opened::What::Remote) return takeOverRemote(std::move(o));
    if (o.what == Opened::What::RemoteDay) return takeOverRemoteDay(std::move(o));
    if (cancelOpen_ || !core_.m_bStarted) return;
    core_.Post(kMsgProgress, 2, 0);
    if (o.error != store::StoreError::kOk || !o.store) {
      core_.PostNotServed(errorFor(o.error));
      return;
    }
    if (o.store->bankCount() == 0 && o.store->skippedBanks() > 0) {
      core_.PostNotServed(kErrBankUnreadable);
      return;
    }
    for (std::int32_t d : o.store->RecordedDays(o.cutoff)) core_.m_recDates.AddTail(d);
    core_.m_szDamagedBanks = bankList(o.store->damagedBanks());
    setStore(std::move(o.store));
    core_.m_nSourceType = o.local ? kSourceLocal : kSourceBackup;
    core_.m_pCurReader = &reader_frame_;
    core_.Post(kMsgDatesReady);
  }

  struct Opened {
    enum class What { Store, Remote, RemoteDay } what = What::Store;
    store::StoreError error = store::StoreError::kNoStore;
    std::shared_ptr<const store::BankStore> store;
    bool local = true;
    LONG cutoff = 0;
    // The remote source's opening and day loads.
    net::LinkError linkError = net::LinkError::kNone;
    std::shared_ptr<net::RecorderLink> link;
    std::uint8_t source = net::kSourceDisk;
    net::InfoReply info;
    std::vector<std::int32_t> days;
    std::vector<IInxEntry> entries;
    std::int32_t dayFrom = 0, dayTo = 0;
  };

  // Hands a loader thread's result to the UI thread.
  void finishLoading(Opened o) {
    {
      std::lock_guard lock(openMutex_);
      opened_ = std::move(o);
    }
    if (!receiptWnd_ || !PostMessageA(receiptWnd_, kMsgOpened, 0, 0)) opening_ = false;
  }

  std::shared_ptr<net::RecorderLink> currentLink() const {
    std::lock_guard lock(linkMutex_);
    return link_;
  }

  void takeOverRemote(Opened o) {
    {
      std::lock_guard lock(openMutex_);
      pendingLink_.reset();
    }
    if (cancelOpen_ || !core_.m_bStarted) {
      o.link->close();
      return;
    }
    core_.Post(kMsgProgress, 2, 0);
    if (o.linkError != net::LinkError::kNone) {
      o.link->close();
      core_.Post(kMsgError, o.linkError == net::LinkError::kUnreachable ? 1 : 0, RemoteErrorCode(o.linkError));
      return;
    }
    if (o.info.status != net::kStatusOk) {  // the recorder has no such store
      o.link->close();
      core_.PostNotServed(kErrStoreMissing);
      return;
    }
    for (std::int32_t d : o.days) core_.m_recDates.AddTail(d);
    remoteInfo_ = std::move(o.info);
    remoteSource_ = o.source;
    {
      std::lock_guard lock(linkMutex_);
      link_ = std::move(o.link);
    }
    setStore(store::BankStore::FromRecords(store::StoreKind::kRecorderDisk, titlesOf(remoteInfo_.titles), {}));
    core_.m_nSourceType = kSourceRemote;
    core_.m_pNetworkReader = &reader_frame_;
    core_.m_pCurReader = &reader_frame_;
    core_.Post(kMsgDatesReady);
  }

  void takeOverRemoteDay(Opened o) {
    if (cancelOpen_ || !core_.m_bStarted || !remote()) return;
    if (o.linkError != net::LinkError::kNone) {
      closeRemote();
      core_.m_nSourceType = kSourceNone;
      core_.m_pCurReader = nullptr;
      core_.Post(kMsgError, 0, RemoteErrorCode(o.linkError));
      return;
    }
    std::vector<IInxData> records;
    records.reserve(o.entries.size());
    // The data-offset field carries the recorder's frame number.
    for (const IInxEntry& e : o.entries) records.push_back(e.ToRecord(0));
    setStore(store::BankStore::FromRecords(store::StoreKind::kRecorderDisk, titlesOf(remoteInfo_.titles),
                                           std::move(records)));
    std::memset(core_.m_dayMap, 0, sizeof core_.m_dayMap);
    store_->FillDayMap(o.dayFrom, reinterpret_cast<std::int8_t*>(core_.m_dayMap));
    loadSpan(o.dayFrom, o.dayTo);
    core_.m_loadedDay = o.dayFrom;
    core_.Post(kMsgDayReady);
  }

  ISearchCore& core_;
  std::thread loader_;
  std::atomic<bool> opening_{false}, cancelOpen_{false};
  std::mutex openMutex_;
  std::optional<Opened> opened_;  // a loader's answer not yet taken over
  eng::SteadyClock steady_;
  eng::PlayClock& clock_;
  eng::DecoderPool pool_;
  eng::Player player_;
  HWND receiptWnd_ = nullptr;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::uint64_t posted_ = 0, handed_ = 0;
  std::uint64_t wantHanded_ = 0;  // what the waiting run waits for (0: none)
  // Notices on their way at most, and the picture bytes they may hold.
  static constexpr std::uint64_t kSlots = 32;
  static constexpr std::size_t kStagedBytes = 8u << 20;
  // What a notice on its way shows (see publish()); under mutex_.
  struct Stage {
    std::uint64_t seq = 0;  // the notice's number in posted_
    int camera = 0;
    OSDData record;        // the fields the notice sets
    // A picture: its record fields and pixels, held until published.
    bool picture = false;
    std::shared_ptr<const eng::YuvPicture> held;
    // A transaction, with its block; it describes the record too, when a
    // search answers (for a chosen one only when the camera shows nothing).
    bool text = false;
    std::vector<std::uint8_t> textBlock;
    bool textDescribes = false, textDescribesUnshownOnly = false;
  };
  std::deque<Stage> stages_;  // in the order of their notices
  // Published pictures, let go on the run's thread (see releaseHeld).
  std::vector<std::shared_ptr<const eng::YuvPicture>> released_;
  bool decoderOk_ = eng::H264Decoder().ok();
  std::mutex readMutex_;
  std::shared_ptr<const store::BankStore> store_;
  std::pair<std::int32_t, std::int32_t> span_{0, 0};  // the loaded day's
  bool wholeSource_ = false;                          // a query runs
  std::unique_ptr<store::FrameReader> reader_;
  eng::Player::Transactions transactions_;  // the store's, for the text-in searches
  bool lastLost_ = false;  // under readMutex_
  // The remote frames fetched ahead of the player, by frame number, with
  // the session they came from (under readMutex_).
  static constexpr std::size_t kNoHandle = static_cast<std::size_t>(-1);
  std::unordered_map<std::uint32_t, net::FrameReply> ahead_;
  std::weak_ptr<net::RecorderLink> aheadLink_;
  std::uint8_t aheadSource_ = 0;
  std::size_t lastHandle_ = kNoHandle;
  // The remote source: the open session (read on the player thread), one
  // being opened, and what the recorder said of itself.
  mutable std::mutex linkMutex_;
  std::shared_ptr<net::RecorderLink> link_;
  std::shared_ptr<net::RecorderLink> pendingLink_;  // under openMutex_
  std::uint8_t remoteSource_ = net::kSourceDisk;
  net::InfoReply remoteInfo_;
  std::vector<std::int16_t> pending_;
  std::int64_t pendingTime_ = 0;
  bool restart_ = true;
  std::uint64_t audioSeq_ = 0;
  std::vector<std::uint8_t> textBlocks_[kMaxCameras];  // the shown transactions (main window's thread)
  DWORD textNumber_ = 0;
  std::atomic<bool> queryImage_{false};
  // The video save's audio: the loaded span's audio items, the next one to
  // take, decoded samples not yet handed over and the time of the first.
  std::vector<eng::IndexItem> exportAudio_;  // the audio of exportIndex_, once read
  eng::ItemIndex exportIndex_;                // the player's span
  bool exportAudioRead_ = false;
  std::size_t exportNext_ = 0;
  int exportCamera_ = -1;
  std::vector<std::int16_t> exportPcm_;
  std::int64_t exportPcmMs_ = 0;
  eng::AudioDecoders exportDecoders_;
};

namespace searchcore {

namespace {
// Names the core's engine type from a member of a class derived from the core.
struct EngineAccess : ISearchCore {
  static const eng::PlayStats* stats(const void* e) {
    return e ? &static_cast<const PlaybackEngine*>(e)->stats() : nullptr;
  }
};
}  // namespace

const eng::PlayStats* PlaybackStats(const void* engine) { return EngineAccess::stats(engine); }

void SetPlaybackClock(eng::PlayClock* clock) { g_clockOverride = clock; }

}  // namespace searchcore

// ---- Lifecycle ------------------------------------------------------------------

void ISearchCore::BeginSearch(BYTE** frameTable, BYTE* audioStaging, int decoderThreads) {
  if (m_pEngine) EndSearch();
  m_pFrameTable = frameTable;
  m_pAudioStaging = audioStaging;
  m_nDecoderThreads = decoderThreads < 1 ? 1 : decoderThreads;
  m_pEngine = new PlaybackEngine(*this, m_nDecoderThreads);
  eng::Player& p = m_pEngine->player();
  p.skip = static_cast<int>(m_nSkip);
  p.playAllFrames = m_bPlayAllFrame;
  p.decode = m_bDecode;
  p.audioOn = m_bAudioOn;
  p.queryMode = m_bQueryMode;
  m_pEngine->setQueryImage(m_bQueryImage);
  for (int c = 0; c < kMaxCameras; ++c) p.visible[c] = m_visible[c] && m_permitted[c];
  m_bStarted = true;
}

void ISearchCore::EndSearch() {
  delete m_pEngine;  // stops the run and joins every decoder thread
  m_pEngine = nullptr;
  ReleaseRemoteClip();  // its session is closed with the engine's
  m_pCurReader = nullptr;
  m_bStarted = false;
  m_nPlaybackMode = kModeStop;
}

// ---- Sources ----------------------------------------------------------------------

void ISearchCore::setAvailableCamera(const BYTE permitted[kMaxCameras]) {
  if (!permitted) return;
  std::memcpy(m_permitted, permitted, sizeof m_permitted);
  if (m_pEngine)
    for (int c = 0; c < kMaxCameras; ++c) m_pEngine->player().visible[c] = m_visible[c] && m_permitted[c];
}

void ISearchCore::SetLoadDrive(const char* localDrive, const char* backupDrive) {
  copyDrive(m_localDrive, localDrive);
  copyDrive(m_backupDrive, backupDrive);
}

bool ISearchCore::ReqRecDates(int kind, LONG arg) {
  if (kind == kDatesNetwork || kind == kDatesRemoteBackup) return ReqRemoteRecDates(kind, arg);
  if (!m_bStarted || !m_pEngine) return false;
  if (kind != kDatesLocal && kind != kDatesBackup) return false;
  if (m_pEngine->opening()) return false;  // refused: the program asks again
  const bool local = kind == kDatesLocal;
  m_pEngine->forgetSource();
  return m_pEngine->beginOpen(driveLetter(local ? m_localDrive : m_backupDrive), local, local ? arg : 0);
}

bool ISearchCore::ReqRemoteRecDates(int kind, LONG arg) {
  if (!m_bStarted || !m_pEngine) return false;
  if (m_pEngine->opening()) return false;  // refused: the program asks again
  m_pEngine->forgetSource();
  if (!m_bNetworkLan) {
    // Recorders behind a modem are not served.
    m_pEngine->closeRemote();
    PostNotServed(kErrRemoteModem);
    return true;
  }
  PlaybackEngine::RemoteTarget target;
  target.host = m_networkAddress;
  target.port = m_nNetworkPort;
  target.login.use = m_bLoginProtocol == 1;
  if (target.login.use) {
    target.login.userId = m_szUserId;
    target.login.digest = m_szPasswordDigest;
    // A password without its digest text: the digest is the password's.
    if (target.login.digest.empty() && m_szPassword[0])
      target.login.digest = vistrel::toHex(vistrel::sha256(m_szPassword));
  }
  target.source = kind == kDatesRemoteBackup ? net::kSourceBackup : net::kSourceDisk;
  target.cutoff = kind == kDatesNetwork ? arg : 0;
  return m_pEngine->beginOpenRemote(std::move(target));
}

bool ISearchCore::ReqRecTimeInfo(LONG time) {
  if (!m_bStarted || !m_pEngine || m_pEngine->opening() || !m_pEngine->bankStore()) return false;
  const std::int32_t from = dayStart(time), to = dayStart(time, 1);
  m_nPlaybackMode = kModeStop;
  Post(kMsgStatus, kStatusLoadingDay);
  if (m_pEngine->remote()) {
    // The day's index comes from the recorder; kMsgDayReady follows.
    m_loadedDay = 0;
    return m_pEngine->beginLoadRemoteDay(from, to);
  }
  std::memset(m_dayMap, 0, sizeof m_dayMap);
  m_pEngine->bankStore()->FillDayMap(from, reinterpret_cast<std::int8_t*>(m_dayMap));
  m_pEngine->loadSpan(from, to);
  m_loadedDay = from;
  Post(kMsgDayReady);
  return true;
}

bool ISearchCore::ReqRecTimeInfo(int kind, const char* job) {
  // Cartridge backups are not a source of this core.
  if (!m_bStarted) return false;
  PostNotServed(kErrNotAvailable);
  return true;
}

void ISearchCore::ClearDateList() { m_recDates.RemoveAll(); }

void ISearchCore::GetLocalRecDates(CList<LONG, LONG>& dates) {
  dates.RemoveAll();
  if (m_nSourceType != m_nLocalType) return;
  for (POSITION p = m_recDates.GetHeadPosition(); p;) dates.AddTail(m_recDates.GetNext(p));
}

// A remote source's session ends here: the program goes back to idle.
void ISearchCore::ResetAgent(bool) {
  if (m_pEngine) {
    m_pEngine->player().stop();
    dropRemoteSource();
  }
  m_nPlaybackMode = kModeStop;
}

void ISearchCore::CancelLoading(bool) {
  // An opening source's answer is dropped; a running play stops.
  if (!m_pEngine) return;
  m_pEngine->cancelOpen();
  m_pEngine->player().stop();
  dropRemoteSource();
}

std::shared_ptr<net::RecorderLink> ISearchCore::RemoteClipLink(std::uint8_t* source) const {
  if (!m_pEngine) return nullptr;
  return m_pEngine->clipLink(source);
}

void ISearchCore::dropRemoteSource() {
  if (!m_pEngine || !m_pEngine->remote()) return;
  m_pEngine->closeRemote();
  m_pEngine->setStore(nullptr);
  m_nSourceType = kSourceNone;
  m_pCurReader = nullptr;
  m_pNetworkReader = nullptr;
  m_loadedDay = 0;
}

// ---- Playback ----------------------------------------------------------------------

void ISearchCore::SetPlaybackMode(int mode, LONG time, int arg, bool flag, bool final) {
  if (m_bClipCopy && m_bStarted && ServeClipCopyMode(mode, time)) return;
  if (mode == kModeStop || !m_bStarted || !m_pEngine) {
    if (m_pEngine) m_pEngine->player().stop();
    DropEndsOfEarlierRequests();
    m_nPlaybackMode = kModeStop;
    return;
  }
  switch (mode) {
    case kModeTextInNext:
    case kModeTextInQuery:
      if (m_bTextInQuery) break;  // the text-in search
      [[fallthrough]];
    case kModeExportNext:
    case kModeExportSplit:
      if (m_bSaveVideo && m_loadedDay != 0) {
        ServeExportAudio(mode, time);
        return;
      }
      [[fallthrough]];
    case kModeTextInFrom:
      // Export passes are served elsewhere; a text-in search needs the
      // text-in switch.
      m_pEngine->player().stop();
      m_nPlaybackMode = kModeStop;
      PostNotServed(kErrNotAvailable);
      return;
    default:
      break;
  }
  if (m_loadedDay == 0 || !m_pEngine->decoderOk()) {
    m_pEngine->player().stop();
    m_nPlaybackMode = kModeStop;
    PostNotServed(m_loadedDay == 0 ? kErrNotReady : kErrDecoder);
    return;
  }
  m_nPlaybackMode = mode;
  int engineMode = mode;
  switch (mode) {
    case kModePlayCursor:
    case kModePlayCursor59:
    case kModePlayFrom:
    case kModeExplicitTime:
      // Play from a time without one: the running mode asked again (as the
      // main window does once it has told the visible cameras), which goes
      // on from where play stood rather than from the store's first picture.
      if (time == 0) {
        engineMode = kModePlay;
        break;
      }
      [[fallthrough]];
    case kModeTimeLapse:
    case kModeTextInResult:
      // Play from a time: the core looks for the pictures to start from.
      Post(kMsgStatus, kStatusSearching);
      break;
    default:
      break;
  }
  // The earlier request ends silently, and an end it posted before (a run
  // that ran out at once, its notice not read yet) must not reach the main
  // window after this request: its end handler would stop the new play.
  m_pEngine->player().supersedeRuns();
  DropEndsOfEarlierRequests();
  m_pEngine->player().request(engineMode, static_cast<std::int64_t>(time) * 1000, arg);
}

void ISearchCore::DropEndsOfEarlierRequests() {
  // Requests come from the main window's thread, whose queue holds the
  // notices; from another thread there is nothing of its own to drop.
  MSG m;
  while (m_hMainWnd && PeekMessageA(&m, m_hMainWnd, kMsgPlaybackEnd, kMsgPlaybackEnd, PM_REMOVE)) {
  }
}

int ISearchCore::GetPlaybackMode() { return m_nPlaybackMode; }

bool ISearchCore::IsPlaying() { return m_pEngine && m_pEngine->player().playing(); }

bool ISearchCore::IsBusy() { return m_pEngine && m_pEngine->opening(); }

bool ISearchCore::canGoto() { return true; }

void ISearchCore::setSkip(int skip) {
  m_nSkip = std::clamp(skip, 0, 10);
  if (m_pEngine) m_pEngine->player().skip = static_cast<int>(m_nSkip);
}

void ISearchCore::setPlayAllFrame(bool all) {
  m_bPlayAllFrame = all;
  if (m_pEngine) m_pEngine->player().playAllFrames = all;
}

void ISearchCore::setDecode(bool decode) {
  m_bDecode = decode;
  if (m_pEngine) m_pEngine->player().decode = decode;
}

void ISearchCore::SetAudioOn(bool on) {
  m_bAudioOn = on;
  if (m_pEngine) m_pEngine->player().audioOn = on;
}

void ISearchCore::VisibleOnCam(int camera) {
  if (!isCamera(camera)) return;
  m_visible[camera] = 1;
  if (m_pEngine) m_pEngine->player().visible[camera] = m_permitted[camera] != 0;
}

void ISearchCore::VisibleOffCam(int camera) {
  if (!isCamera(camera)) return;
  m_visible[camera] = 0;
  if (m_pEngine) m_pEngine->player().visible[camera] = false;
}

// The cameras shown: asked for by VisibleOnCam and permitted.
std::shared_ptr<const store::BankStore> ISearchCore::ClipCopyStore() const {
  return m_pEngine ? m_pEngine->sharedStore() : nullptr;
}

const BYTE* ISearchCore::GetVisibleCam() {
  for (int c = 0; c < kMaxCameras; ++c) m_shown[c] = m_visible[c] && m_permitted[c] ? 1 : 0;
  return m_shown;
}

int ISearchCore::FindLastRecCam(int* position) {
  if (position) *position = 0;
  if (!m_pEngine || !m_pEngine->bankStore() || m_loadedDay == 0) return -1;
  std::int32_t t = 0;
  return m_pEngine->bankStore()->LastRecordedCamera(m_loadedDay, &t);
}

LONG ISearchCore::GetLastRecTime() {
  if (!m_pEngine || !m_pEngine->bankStore() || m_loadedDay == 0) return 0;
  std::int32_t t = 0;
  return m_pEngine->bankStore()->LastRecordedCamera(m_loadedDay, &t) < 0 ? 0 : t;
}

CString ISearchCore::DamagedBanksBetween(LONG from, LONG to) {
  if (!m_pEngine || !m_pEngine->bankStore()) return CString();
  return bankList(m_pEngine->bankStore()->DamagedBanksBetween(from, to));
}

// ---- Per camera ------------------------------------------------------------------------

ISearchCore::OSDData* ISearchCore::GetOSDData(int camera, bool) {
  if (!isCamera(camera) || !m_osdFilled[camera]) return nullptr;
  return &m_osd[camera];
}

void ISearchCore::GetCamLocation(int camera, char text[kTitleBytes]) {
  const store::BankStore* s = m_pEngine ? m_pEngine->bankStore() : nullptr;
  copyTitle(text, s && isCamera(camera) ? s->titles().cameras[camera] : std::string());
}

void ISearchCore::GetSensorLocation(int sensor, char text[kTitleBytes]) {
  const store::BankStore* s = m_pEngine ? m_pEngine->bankStore() : nullptr;
  copyTitle(text, s && sensor >= 0 && sensor < store::kMaxSensors ? s->titles().sensors[sensor] : std::string());
}

void ISearchCore::GetTitle(char text[kTitleBytes]) {
  const store::BankStore* s = m_pEngine ? m_pEngine->bankStore() : nullptr;
  copyTitle(text, s ? s->titles().site : std::string());
}

void ISearchCore::GetRecordingPeriod(LONG* start, LONG* end, int camera) {
  std::int32_t a = 0, b = 0;
  const store::BankStore* s = m_pEngine ? m_pEngine->bankStore() : nullptr;
  if (const net::InfoReply* info = m_pEngine ? m_pEngine->remoteInfo() : nullptr) {
    if (isCamera(camera)) std::tie(a, b) = info->periods[camera];
  } else if (s && isCamera(camera) && !s->RecordingPeriod(camera, &a, &b)) {
    a = b = 0;
  }
  if (start) *start = a;
  if (end) *end = b;
}

bool ISearchCore::isTamsaCard() { return false; }

bool ISearchCore::isTamsaData() { return false; }

int ISearchCore::getAudioSamplesPerSec() { return isTamsaCard() ? 16000 : 8000; }

int ISearchCore::getAudioBitsPerSample() { return 16; }

// ---- The video save's audio ------------------------------------------------------

void ISearchCore::ServeExportAudio(int mode, LONG time) {
  m_nPlaybackMode = mode;
  // Without a split the blocks follow on from the last; the first request
  // of a save starts at the camera's current picture.
  const int camera = m_nCurrentCamera >= 0 && m_nCurrentCamera < kMaxCameras ? m_nCurrentCamera : 0;
  const bool split = mode == kModeExportSplit;
  const bool restart = split || m_bExportAudioFresh;
  m_bExportAudioFresh = false;
  const LONG from = split ? time : m_camImageTime[camera];
  m_pCurIndex = &m_exportAudioRecord;
  const bool staged = m_pEngine->stageExportAudio(restart, static_cast<std::int64_t>(from) * 1000, camera,
                                                  m_exportAudioRecord);
  Post(kMsgExportAudio, staged ? 1 : 0, 0);
}

// ---- Query brackets ------------------------------------------------------------------
// A query walks the recording through the play modes: in query mode 12 and
// 17 answer with one picture, 8 steps to the next, 22 shows a chosen
// transaction, each as kMsgSingleImage (w 1, l camera; w 0: none left);
// 20 and 18 (with m_bTextInQuery) find transactions, each as
// kMsgTextInItem (w 1, l camera; w 0: none left).

void ISearchCore::BeginQuery() {
  m_bQueryMode = true;
  if (m_pEngine) {
    m_pEngine->player().stop();  // running play ends: the query takes over
    m_pEngine->player().queryMode = true;
    m_pEngine->searchWholeSource(true);
  }
  m_nPlaybackMode = kModeStop;
}

void ISearchCore::EndQuery(LONG) {
  // An image request made before the query ends still waits for the picture
  // the program plays next.
  m_bQueryMode = false;
  if (m_pEngine) {
    m_pEngine->player().stop();
    m_pEngine->player().queryMode = false;
    m_pEngine->searchWholeSource(false);
  }
  m_nPlaybackMode = kModeStop;
}

void ISearchCore::BeginQueryImage() {
  m_bQueryImage = true;
  if (m_pEngine) m_pEngine->setQueryImage(true);
}

void ISearchCore::EndQueryImage() {
  m_bQueryImage = false;
  if (m_pEngine) m_pEngine->setQueryImage(false);
}
