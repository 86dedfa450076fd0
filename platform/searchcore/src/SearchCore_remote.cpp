// The remote source's settings and the remote clip copy: the open remote
// recorder builds the clip, and the core relays its answers into the
// program's answer area. The source itself (connecting, logging in, dates,
// days and frames over the recorder protocol) is the playback side's.
#include "SearchCore_remote.h"

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "searchcore/net/clip_area.h"

using namespace searchcore;
namespace net = searchcore::net;

LONG RemoteErrorCode(net::LinkError e) {
  switch (e) {
    case net::LinkError::kUnreachable:
      return kErrRemoteUnreachable;
    case net::LinkError::kTimedOut:
      return kErrRemoteTimedOut;
    case net::LinkError::kVersion:
      return kErrRemoteVersion;
    case net::LinkError::kLoginRefused:
      return kErrRemoteLoginRefused;
    case net::LinkError::kAnonymousRefused:
      return kErrRemoteAnonymous;
    case net::LinkError::kClosed:
    case net::LinkError::kBadAnswer:
      return kErrRemoteRefused;
    case net::LinkError::kNone:
    case net::LinkError::kLost:
      break;
  }
  return kErrRemoteLost;
}

void ISearchCore::SetNetwork(bool lan, const char* addressOrPhone, int port, int hostKind, int flags) {
  m_bNetworkLan = lan;
  std::memset(m_networkAddress, 0, sizeof m_networkAddress);
  if (addressOrPhone) std::strncpy(m_networkAddress, addressOrPhone, sizeof m_networkAddress - 1);
  m_nNetworkPort = port;
  m_nNetworkHostKind = hostKind;
  m_nNetworkFlags = flags;
}

bool ISearchCore::IsGuardUseModem() { return false; }

// ---- the remote clip copy ---------------------------------------------------------------

// Runs one request at a time on a thread of its own: a new one waits for
// the last to have ended. The program makes its next request only after
// the last one's notice, so the wait is the moment between that post and
// the job's end. The thread stays for the next request: a clip copy through
// the core makes one per item.
class ISearchCore::RemoteClipWorker {
 public:
  ~RemoteClipWorker() {
    {
      std::unique_lock lock(mutex_);
      idle_.wait(lock, [this] { return !job_; });
      quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  void Run(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !job_; });
    job_ = std::move(job);
    if (!thread_.joinable()) thread_ = std::thread([this] { Serve(); });
    lock.unlock();
    wake_.notify_all();
  }
  void Join() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !job_; });
  }

 private:
  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || job_; });
      if (!job_) return;  // quit with nothing left to run
      std::function<void()> job = job_;
      lock.unlock();
      job();
      lock.lock();
      job_ = nullptr;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::function<void()> job_;
  bool quit_ = false;
  std::thread thread_;
};

void ISearchCore::WaitRemoteClip() {
  if (m_pRemoteClip) m_pRemoteClip->Join();
}

void ISearchCore::ReleaseRemoteClip() {
  delete m_pRemoteClip;
  m_pRemoteClip = nullptr;
}

bool ISearchCore::RunRemoteClip(std::function<void(net::RecorderLink& link, std::uint8_t source)> job) {
  std::uint8_t source = net::kSourceDisk;
  std::shared_ptr<net::RecorderLink> link = RemoteClipLink(&source);
  if (!link || !m_bStarted) return false;
  if (!m_pRemoteClip) m_pRemoteClip = new RemoteClipWorker;
  m_pRemoteClip->Run([link, source, job = std::move(job)] { job(*link, source); });
  return true;
}

void ISearchCore::PostRemoteClipFailure(net::LinkError e) {
  Post(kMsgError, e == net::LinkError::kUnreachable ? 1 : 0, RemoteErrorCode(e));
}

void ISearchCore::ReqClipCopyScopeList(BYTE* area, std::uint32_t packedBegin, std::uint32_t packedEnd, std::uint32_t cameraMask) {
  const bool run = RunRemoteClip([this, area, packedBegin, packedEnd, cameraMask](net::RecorderLink& link, std::uint8_t source) {
    net::ClipScopeReply r;
    const net::LinkError e = link.clipScope({source, packedBegin, packedEnd, cameraMask}, &r);
    if (e != net::LinkError::kNone) return PostRemoteClipFailure(e);
    if (r.status == net::kStatusNoClips) {
      Post(kMsgError, kErrRemoteNoClips, kErrRemoteNoClips);
      return;
    }
    if (r.status != net::kStatusOk) {
      Post(kMsgError, kErrNotAvailable, kErrNotAvailable);
      return;
    }
    net::WriteClipScopeArea(area, r.begin, r.end);
    Post(kMsgRemoteScope);
  });
  if (!run) PostNotServed(kErrRemoteNoClips);
}

void ISearchCore::ReqClipCopyMeasureSize(BYTE* area, std::uint32_t packedBegin, std::uint32_t packedEnd, std::uint32_t freeBytes,
                                         BYTE textIn) {
  const bool run = RunRemoteClip([this, area, packedBegin, packedEnd, freeBytes, textIn](net::RecorderLink& link, std::uint8_t) {
    net::ClipSizeReply r;
    const net::LinkError e = link.clipMeasure({packedBegin, packedEnd, freeBytes, textIn ? BYTE{1} : BYTE{0}}, &r);
    if (e != net::LinkError::kNone) return PostRemoteClipFailure(e);
    if (r.status == net::kClipMeasuring) {
      Post(kMsgRemoteAskSize);
      return;
    }
    net::WriteClipSizeArea(area, r.status, r.size, r.nextBegin);
    Post(kMsgRemoteSize);
  });
  if (!run) PostNotServed(kErrRemoteNoClips);
}

void ISearchCore::ReqClipCopySize(BYTE* area) {
  const bool run = RunRemoteClip([this, area](net::RecorderLink& link, std::uint8_t) {
    net::ClipSizeReply r;
    const net::LinkError e = link.clipSize(&r);
    if (e != net::LinkError::kNone) return PostRemoteClipFailure(e);
    net::WriteClipSizeArea(area, r.status, r.size, r.nextBegin);
    Post(kMsgRemoteSize);
  });
  if (!run) PostNotServed(kErrRemoteNoClips);
}

void ISearchCore::ReqClipCopyPassword(BYTE* area, BYTE one, const char* password) {
  // Only the digest of the text as typed leaves the program; the text is
  // not kept.
  net::ClipPasswordRequest request;
  request.on = one ? 1 : 0;
  request.digest = net::PasswordDigest(one && password ? password : "");
  // Not answered: a failed send shows in the data request that follows.
  const bool run = RunRemoteClip([request](net::RecorderLink& link, std::uint8_t) { link.clipPassword(request); });
  if (!run) PostNotServed(kErrRemoteNoClips);
}

void ISearchCore::ReqClipCopyData(BYTE* area, BYTE first) {
  const bool run = RunRemoteClip([this, area, first](net::RecorderLink& link, std::uint8_t) {
    net::ClipDataReply r;
    const net::LinkError e = link.clipData(first != 0, &r);
    if (e != net::LinkError::kNone) return PostRemoteClipFailure(e);
    // Checked by the link: the block is whole and at most the area's size.
    std::memcpy(area, r.block.data(), r.block.size());
    Post(kMsgRemoteData);
  });
  if (!run) PostNotServed(kErrRemoteNoClips);
}

void ISearchCore::ReqClipCopyCancel(BYTE*) {
  if (!m_bStarted) return;
  // The program waits for the end notice to leave its stopping state: it
  // comes even when the session broke or is gone.
  const bool run = RunRemoteClip([this](net::RecorderLink& link, std::uint8_t) {
    link.clipCancel();
    Post(kMsgRemoteEnded);
  });
  if (!run) Post(kMsgRemoteEnded);
}
