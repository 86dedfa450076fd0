// DirectSound over the desktop's sound device: every secondary buffer that
// plays is mixed into what the device pulls, and its play cursor moves by the
// data the device took, converted to the buffer's rate.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "com/object.h"
#include "desktop/desktop.h"
#include "dsound.h"
#include "le_fields.h"

namespace {

// The other size fields follow from these three once validPcm has accepted a format, so they
// aren't compared.
bool samePcm(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
  return a.nSamplesPerSec == b.nSamplesPerSec && a.nChannels == b.nChannels && a.wBitsPerSample == b.wBitsPerSample;
}

// Also checks that the derived fields agree: 22050 Hz, 2 channels, 16 bits needs a block of 4
// bytes and 88200 bytes a second. mixInto steps by nBlockAlign but reads by channels and bits, so
// a mismatch would make it read the wrong samples.
bool validPcm(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= 1000 &&
         f.nSamplesPerSec <= 192000 && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
         f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

WAVEFORMATEX pcm(DWORD rate, WORD channels, WORD bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// Gain in 1/65536 for a volume in hundredths of a decibel.
std::int64_t gainOf(LONG volume) {
  if (volume >= 0) return 65536;
  if (volume <= DSBVOLUME_MIN) return 0;
  // 2000 is 100 (hundredths) times 20 (decibels per factor of ten in amplitude). A volume of -2000
  // gives 65536 / 10, rounded to 6554.
  return static_cast<std::int64_t>(std::lround(65536.0 * std::pow(10.0, volume / 2000.0)));
}

// Holds for one creation: DirectSoundCreate swaps it back to 0 as it reads it.
std::atomic<HRESULT> g_failNextCreate{0};
std::atomic<int> g_liveBuffers{0};

using vistrel::com::ComObject;

// Mixer needs just the name for its list of pointers; Mixer::pull, which calls into the buffers,
// is defined after the class.
class SoundBuffer;

// The one connection of the process to the sound device.
class Mixer {
 public:
  static Mixer& instance() {
    static Mixer* mixer = new Mixer;  // lives to the end: buffers may outlive statics
    return *mixer;
  }

  // Guards the changing state of the buffers as well as the list. The mutex isn't recursive, so
  // code that holds it must not call a method that takes it.
  std::mutex& lock() { return mutex_; }
  void add(SoundBuffer* b) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The list doesn't own the buffers: each secondary buffer adds itself when constructed and
    // removes itself when destroyed.
    buffers_.push_back(b);
  }
  void remove(SoundBuffer* b) {
    bool last;
    {
      // pull holds this lock for its whole pass, so once the entry is gone no pull can still be
      // using the buffer and its memory may be freed.
      std::lock_guard<std::mutex> lock(mutex_);
      buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), b), buffers_.end());
      last = buffers_.empty();
    }
    // Called with mutex_ released: closing may have to wait for a running pull, and that pull
    // needs mutex_ to finish.
    if (last) closeDevice();
  }
  template <class F>
  void forEach(F f) {
    // The callback runs with the lock held, so it may use lose() but not the interface methods,
    // which lock again.
    std::lock_guard<std::mutex> lock(mutex_);
    for (SoundBuffer* b : buffers_) f(b);
  }

  // The primary buffer's format: the device's format from now on.
  void setPrimaryFormat(const WAVEFORMATEX& f) {
    std::lock_guard<std::mutex> device(deviceMutex_);
    primarySet_ = true;
    primary_ = f;
    auto& dev = vistrel::desktop::desktop().sound();
    // A running device is reopened just when the format really changes, which avoids a needless
    // break in the sound. If it isn't running, the stored format is used by the next ensureDevice.
    if (open_ && dev.isOpen() && !samePcm(deviceFormat_, f)) openLocked(f);
  }
  WAVEFORMATEX primaryFormat() {
    std::lock_guard<std::mutex> device(deviceMutex_);
    return primary_;
  }
  // Makes sure the device runs before a buffer of format `f` plays.
  bool ensureDevice(const WAVEFORMATEX& f) {
    std::lock_guard<std::mutex> device(deviceMutex_);
    auto& dev = vistrel::desktop::desktop().sound();
    // Both are checked, since the desktop's device could have been closed by something other than
    // this mixer. A running device keeps its format, and mixInto converts buffers that differ.
    if (open_ && dev.isOpen()) return true;
    return openLocked(primarySet_ ? primary_ : f);
  }
  void closeDevice() {
    std::lock_guard<std::mutex> device(deviceMutex_);
    // Without an open of our own the device is left alone.
    if (open_) vistrel::desktop::desktop().sound().close();
    open_ = false;
  }

 private:
  // Expects deviceMutex_ to be held and mutex_ to be free.
  bool openLocked(const WAVEFORMATEX& f) {
    auto& dev = vistrel::desktop::desktop().sound();
    // Closed before the format changes, so that a buffer sized for the old format isn't filled in
    // the new one.
    if (open_) dev.close();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set before the open, because the first pull may come before open() returns and reads this
      // format.
      deviceFormat_ = f;
    }
    open_ = dev.open(static_cast<int>(f.nSamplesPerSec), f.nChannels, f.wBitsPerSample,
                     [this](std::uint8_t* out, int bytes) { pull(out, bytes); });
    return open_;
  }
  void pull(std::uint8_t* out, int bytes);

  // Where both mutexes are needed this one is taken first, as openLocked does. Taking it while
  // holding mutex_ could deadlock.
  std::mutex deviceMutex_;  // open and close of the device; never taken by pull
  std::mutex mutex_;        // buffers and their cursors; taken by pull
  std::vector<SoundBuffer*> buffers_;
  bool open_ = false;
  bool primarySet_ = false;
  WAVEFORMATEX primary_ = pcm(22050, 2, 8);
  WAVEFORMATEX deviceFormat_ = pcm(22050, 2, 8);
  // Kept between pulls to reuse its memory. 32 bits leave room for the sum of many buffers before
  // it is clamped.
  std::vector<std::int32_t> mix_;
};

// A primary buffer is just a handle on the mixer's format, so most methods deal with primary_
// first. For a secondary buffer the cursor, play state, volume and loss flags are read and changed
// under the mixer's lock, while the const members need none.
class SoundBuffer final : public ComObject<IDirectSoundBuffer, &IID_IDirectSoundBuffer> {
 public:
  // Secondary buffer.
  SoundBuffer(const WAVEFORMATEX& format, DWORD size, DWORD flags)
      : primary_(false), flags_(flags), format_(format), data_(size, silenceByte(format)) {
    ++g_liveBuffers;
    // Done in the constructor's body, when all members have their values, since a pull may visit
    // the buffer at once.
    Mixer::instance().add(this);
  }
  // Primary buffer: the device's format; holds no data.
  SoundBuffer(DWORD flags, std::shared_ptr<DWORD> cooperativeLevel)
      : primary_(true), flags_(flags), format_(Mixer::instance().primaryFormat()), level_(std::move(cooperativeLevel)) {}

  HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) override {
    if (primary_) {
      if (playCursor) *playCursor = 0;
      if (writeCursor) *writeCursor = 0;
      return DS_OK;
    }
    std::lock_guard<std::mutex> lock(Mixer::instance().lock());
    if (lost_) return DSERR_BUFFERLOST;
    if (playCursor) *playCursor = play_;
    if (writeCursor) *writeCursor = writeCursorLocked();
    return DS_OK;
  }

  HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override {
    // A primary buffer asks the mixer each time: its own format_ is a copy from its creation, and
    // SetFormat changes the mixer's format.
    WAVEFORMATEX f = primary_ ? Mixer::instance().primaryFormat() : format_;
    if (format == nullptr) {
      if (sizeWritten == nullptr) return DSERR_INVALIDPARAM;
      *sizeWritten = sizeof(WAVEFORMATEX);
      return DS_OK;
    }
    // 16 bytes cover the fields up to wBitsPerSample, so a caller with the shorter PCM structure,
    // which has no cbSize, is served too.
    if (sizeAllocated < 16) return DSERR_INVALIDPARAM;
    DWORD n = std::min<DWORD>(sizeAllocated, sizeof(WAVEFORMATEX));
    std::memcpy(format, &f, n);
    if (sizeWritten) *sizeWritten = n;
    return DS_OK;
  }

  HRESULT GetVolume(LPLONG volume) override {
    if (volume == nullptr) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(Mixer::instance().lock());
    *volume = volume_;
    return DS_OK;
  }

  HRESULT GetStatus(LPDWORD status) override {
    if (status == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(Mixer::instance().lock());
    DWORD s = 0;
    // The looping flag is reported just while playing, although looping_ keeps its value after a
    // stop.
    if (playing_) s |= DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0);
    if (lost_) s |= DSBSTATUS_BUFFERLOST;
    *status = s;
    return DS_OK;
  }

  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* ptr1, LPDWORD bytes1, LPVOID* ptr2, LPDWORD bytes2,
               DWORD flags) override {
    if (primary_) return DSERR_PRIOLEVELNEEDED;  // writing the primary needs DSSCL_WRITEPRIMARY
    if (ptr1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(Mixer::instance().lock());
    if (lost_) return DSERR_BUFFERLOST;
    DWORD size = static_cast<DWORD>(data_.size());
    // This flag replaces the offset, the next one the length. The whole buffer locked from an
    // offset other than 0 therefore comes back as two spans.
    if (flags & DSBLOCK_FROMWRITECURSOR) offset = writeCursorLocked();
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    if (bytes == 0 || bytes > size || offset >= size) return DSERR_INVALIDPARAM;
    // With a size of 1000, an offset of 900 and 300 bytes, the first span is 100 bytes at 900 and
    // the second 200 bytes at the start.
    DWORD first = std::min(bytes, size - offset);
    *ptr1 = data_.data() + offset;
    *bytes1 = first;
    // A caller that passes no ptr2 gets just the part up to the buffer's end and can tell from
    // bytes1 that it is shorter than asked.
    if (ptr2) *ptr2 = first < bytes ? data_.data() : nullptr;
    if (bytes2) *bytes2 = ptr2 && first < bytes ? bytes - first : 0;
    return DS_OK;
  }

  HRESULT Unlock(LPVOID ptr1, DWORD bytes1, LPVOID ptr2, DWORD bytes2) override {
    if (primary_) return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(Mixer::instance().lock());
    if (!inside(ptr1, bytes1) || (ptr2 && !inside(ptr2, bytes2))) return DSERR_INVALIDPARAM;
    return DS_OK;
  }

  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override {
    if (reserved != 0) return DSERR_INVALIDPARAM;
    if (primary_) return DS_OK;  // the device runs while secondary buffers play
    {
      // Playing before the device starts, so its first pull already has us.
      std::lock_guard<std::mutex> lock(Mixer::instance().lock());
      if (lost_) return DSERR_BUFFERLOST;
      // The cursor isn't touched, so Play resumes after Stop, and on a buffer that is already
      // playing it changes just the looping.
      playing_ = true;
      looping_ = (flags & DSBPLAY_LOOPING) != 0;
    }
    // Called after the block above has released the lock, because opening the device takes it
    // again.
    if (!Mixer::instance().ensureDevice(format_)) {
      std::lock_guard<std::mutex> lock(Mixer::instance().lock());
      // Undone on failure, so that GetStatus doesn't report a buffer playing without a device.
      playing_ = false;
      return DSERR_NODRIVER;
    }
    return DS_OK;
  }

  HRESULT SetCurrentPosition(DWORD playCursor) override {
    if (primary_) return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(Mixer::instance().lock());
    if (lost_) return DSERR_BUFFERLOST;
    if (playCursor >= data_.size()) return DSERR_INVALIDPARAM;
    // Rounded down to the start of a frame: with 4-byte frames, 10 becomes 8. Otherwise samples
    // would be split or left and right exchanged.
    play_ = playCursor - playCursor % format_.nBlockAlign;
    // Drops the fraction of a frame left from the old position.
    phase_ = 0;
    return DS_OK;
  }

  HRESULT SetFormat(LPCWAVEFORMATEX format) override {
    if (!primary_) return DSERR_INVALIDCALL;
    if (format == nullptr) return DSERR_INVALIDPARAM;
    // The level is shared with the device object and read at each call, so raising it after the
    // primary buffer was created counts. Secondary buffers have no level_, which is why they are
    // turned away first.
    if (*level_ < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    if (!validPcm(*format)) return DSERR_BADFORMAT;
    Mixer::instance().setPrimaryFormat(*format);
    return DS_OK;
  }

  HRESULT SetVolume(LONG volume) override {
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(Mixer::instance().lock());
    volume_ = volume;
    // Worked out here once, so that the mixing loop needs integer arithmetic only.
    gain_ = gainOf(volume);
    return DS_OK;
  }

  HRESULT Stop() override {
    if (primary_) return DS_OK;
    std::lock_guard<std::mutex> lock(Mixer::instance().lock());
    // The device keeps running and gets silence in place of this buffer; it is closed when the
    // last secondary buffer goes away.
    playing_ = false;
    return DS_OK;
  }

  HRESULT Restore() override {
    if (primary_) return DS_OK;
    std::lock_guard<std::mutex> lock(Mixer::instance().lock());
    if (!lost_) return DS_OK;
    // After loseBuffers(2) the first two calls on each buffer fail and the third succeeds.
    if (restoreFailures_ > 0) {
      --restoreFailures_;
      return DSERR_BUFFERLOST;
    }
    lost_ = false;
    // Overwritten in place, so data_ keeps its address. The cursor and volume stay as they were,
    // and the buffer remains stopped until Play.
    std::fill(data_.begin(), data_.end(), silenceByte(format_));
    return DS_OK;
  }

  // ---- for the mixer and the test hooks (mixer lock held) ----------------

  void lose(int restoreFailures) {
    lost_ = true;
    playing_ = false;
    restoreFailures_ = restoreFailures;
  }
  bool audible() const { return playing_ && !lost_ && !data_.empty(); }

  // Adds this buffer's next `frames` device frames (device format `dev`) to
  // `mix` (interleaved 16-bit scale) and moves the play cursor on.
  void mixInto(std::int32_t* mix, int frames, const WAVEFORMATEX& dev) {
    const DWORD size = static_cast<DWORD>(data_.size());
    const int align = format_.nBlockAlign;
    const int channels = format_.nChannels;
    const bool eight = format_.wBitsPerSample == 8;
    const std::uint32_t srcRate = format_.nSamplesPerSec, dstRate = dev.nSamplesPerSec;
    // When a buffer without looping ends part way, the remaining frames get nothing from it.
    for (int i = 0; i < frames && playing_; ++i) {
      const std::uint8_t* frame = data_.data() + play_;
      int left, right;
      if (eight) {
        // 8-bit samples are unsigned around 128: 0 becomes -32768 and 255 becomes 32512. The shift
        // back in pull restores the same byte.
        left = (frame[0] - 128) << 8;
        right = channels == 2 ? (frame[1] - 128) << 8 : left;
      } else {
        left = le_get<std::int16_t>(frame);
        right = channels == 2 ? le_get<std::int16_t>(frame + 2) : left;
      }
      // Full volume skips the scaling. At a gain of 6554 a sample of 10000 becomes 1000; the
      // product is computed in 64 bits.
      if (gain_ != 65536) {
        left = static_cast<int>(left * gain_ / 65536);
        right = static_cast<int>(right * gain_ / 65536);
      }
      if (dev.nChannels == 2) {
        mix[2 * i] += left;
        mix[2 * i + 1] += right;
      } else {
        // A stereo buffer is averaged for a mono device, which keeps the result in the 16-bit
        // range. In the other direction a mono sample goes to both sides in full.
        mix[i] += channels == 2 ? (left + right) / 2 : left;
      }
      // Move by srcRate/dstRate buffer frames per device frame.
      phase_ += srcRate;
      while (phase_ >= dstRate && playing_) {
        phase_ -= dstRate;
        play_ += align;
        // Tests for a whole further frame, so an incomplete one at the end is skipped. The cursor
        // returns to 0 without looping too, and the next Play starts from the beginning.
        if (play_ + align > size) {
          play_ = 0;
          if (!looping_) playing_ = false;
        }
      }
    }
  }

 protected:
  ~SoundBuffer() override {
    if (!primary_) {
      // Comes before the members are destroyed, so the mixer lets go of the buffer while data_
      // still exists. For the last buffer this also closes the device.
      Mixer::instance().remove(this);
      --g_liveBuffers;
    }
  }

 private:
  static std::uint8_t silenceByte(const WAVEFORMATEX& f) { return f.wBitsPerSample == 8 ? 0x80 : 0; }
  DWORD writeCursorLocked() const {
    if (!playing_) return play_;
    // At 22050 Hz with 2-byte frames this is 220 frames, or 440 bytes. In a buffer of 1000 bytes a
    // play cursor at 800 puts the write cursor at 240.
    DWORD lead = format_.nBlockAlign * std::max<DWORD>(1, format_.nSamplesPerSec / 100);
    return static_cast<DWORD>((play_ + lead) % data_.size());
  }
  bool inside(LPVOID p, DWORD n) const {
    auto* b = static_cast<const std::uint8_t*>(p);
    return b >= data_.data() && b + n <= data_.data() + data_.size();
  }

  const bool primary_;
  const DWORD flags_;
  const WAVEFORMATEX format_;
  // Not resized after construction: Lock hands out pointers into it.
  std::vector<std::uint8_t> data_;
  std::shared_ptr<DWORD> level_;  // the device's cooperative level (primary buffer)
  // In bytes, at the start of a frame.
  DWORD play_ = 0;
  // The part of a buffer frame already passed, in units of one over the device rate.
  std::uint64_t phase_ = 0;
  bool playing_ = false, looping_ = false, lost_ = false;
  int restoreFailures_ = 0;
  LONG volume_ = 0;
  std::int64_t gain_ = 65536;
};

void Mixer::pull(std::uint8_t* out, int bytes) {
  // Held for the whole pass, so calls that change a buffer take effect between pulls, not in the
  // middle of one.
  std::lock_guard<std::mutex> lock(mutex_);
  const WAVEFORMATEX dev = deviceFormat_;
  const int frames = bytes / dev.nBlockAlign;
  const int samples = frames * dev.nChannels;
  // Starts from zero, so with no audible buffer the device gets silence.
  mix_.assign(static_cast<std::size_t>(samples), 0);
  for (SoundBuffer* b : buffers_)
    if (b->audible()) b->mixInto(mix_.data(), frames, dev);
  for (int i = 0; i < samples; ++i) {
    // Clamped after all buffers are added: 30000 + 10000 gives 32767 instead of wrapping to a
    // negative value.
    int v = std::clamp(mix_[i], -32768, 32767);
    if (dev.wBitsPerSample == 8) {
      out[i] = static_cast<std::uint8_t>((v >> 8) + 128);
    } else {
      le_put(out + 2 * i, static_cast<std::int16_t>(v));
    }
  }
  int written = dev.wBitsPerSample == 8 ? samples : samples * 2;
  // Bytes beyond the last whole frame get silence: of 7 bytes in 8-bit stereo, 6 are mixed and the
  // last is set to 0x80.
  std::memset(out + written, dev.wBitsPerSample == 8 ? 0x80 : 0, static_cast<std::size_t>(bytes - written));
}

class DirectSound final : public ComObject<IDirectSound, &IID_IDirectSound> {
 public:
  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, IUnknown* outer) override {
    if (buffer == nullptr) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer != nullptr) return DSERR_NOAGGREGATION;
    if (desc == nullptr || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
      *buffer = new SoundBuffer(desc->dwFlags, primaryLevel_);
      return DS_OK;
    }
    if (desc->lpwfxFormat == nullptr) return DSERR_INVALIDPARAM;
    // SoundBuffer relies on this check: its mixing handles 1 or 2 channels of 8 or 16 bits and
    // divides by nBlockAlign.
    if (!validPcm(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX ||
        desc->dwBufferBytes < desc->lpwfxFormat->nBlockAlign)
      return DSERR_INVALIDPARAM;
    *buffer = new SoundBuffer(*desc->lpwfxFormat, desc->dwBufferBytes, desc->dwFlags);
    return DS_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    *primaryLevel_ = level;
    return DS_OK;
  }

 private:
  // Shared with the primary buffers, which may outlive this object.
  std::shared_ptr<DWORD> primaryLevel_ = std::make_shared<DWORD>(0);
};

}  // namespace

HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* ds, IUnknown* outer) {
  if (ds == nullptr) return DSERR_INVALIDPARAM;
  *ds = nullptr;
  if (outer != nullptr) return DSERR_NOAGGREGATION;
  // A null pointer and GUID_NULL both mean the default device, the one that exists here.
  if (device != nullptr && !IsEqualGUID(*device, GUID_NULL)) return DSERR_NODRIVER;
  // Comes after the argument checks, so a call refused for its arguments leaves the pending
  // failure for the next one.
  if (HRESULT fail = g_failNextCreate.exchange(0); fail != 0) return fail;
  *ds = new DirectSound;
  return DS_OK;
}

namespace vistrel::dsound::testing {

void failNextCreate(HRESULT result) { g_failNextCreate = result; }

void loseBuffers(int restoreFailures) {
  // Reaches the secondary buffers alive now; primary buffers aren't in the mixer's list, and
  // buffers created later start out intact.
  Mixer::instance().forEach([&](SoundBuffer* b) { b->lose(restoreFailures); });
}

int liveBuffers() { return g_liveBuffers.load(); }

}  // namespace vistrel::dsound::testing
