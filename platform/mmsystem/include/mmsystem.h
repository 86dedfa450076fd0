// The multimedia API as our code uses it: periodic multimedia timers, the
// wave-out device's presence, and buffered RIFF file writing (mmio).
//
// Behaviour kept from the original platform, and choices made here:
// - Timers run on one timer thread of their own. timeKillEvent never waits
//   for a callback in progress: a tick that is blocked on a lock held by the
//   killing thread finishes after the killer lets go, and no tick of that
//   timer starts after timeKillEvent has returned (also when a callback kills
//   its own timer). Timers run on the real clock.
// - The wave-out device is only probed for presence: waveOutOpen checks the
//   format and the desktop's sound device and hands out a handle that plays
//   nothing. A format other than 8- or 16-bit PCM gives WAVERR_BADFORMAT.
// - mmio files are written through the Windows paths of the drive map. A chunk
//   made by mmioCreateChunk has its size written by mmioAscend, which pads an
//   odd-sized chunk with one zero byte.
#pragma once

#include <cstdint>

#include "win32/types.h"

// ---- results and common types ----------------------------------------------

using MMRESULT = UINT;
using FOURCC = DWORD;
using HPSTR = char*;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
  return static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) |
         (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24);
}
#ifndef MAKEFOURCC
#define MAKEFOURCC(a, b, c, d) mmioFOURCC(a, b, c, d)
#endif

// ---- wave formats ------------------------------------------------------------

constexpr WORD WAVE_FORMAT_PCM = 1;

// Byte-packed as on the original platform: the 18 bytes of the record are
// the "fmt " chunk of a WAV file (little-endian host).
#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;
using PWAVEFORMATEX = WAVEFORMATEX*;

// ---- multimedia timers -------------------------------------------------------

using LPTIMECALLBACK = void (*)(UINT timerId, UINT msg, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
constexpr UINT TIME_CALLBACK_EVENT_SET = 0x0010;    // callback is an event HANDLE: set
constexpr UINT TIME_CALLBACK_EVENT_PULSE = 0x0020;  // callback is an event HANDLE: pulsed
constexpr UINT TIME_KILL_SYNCHRONOUS = 0x0100;      // accepted; kills never wait (see above)

// Delay and resolution limits in milliseconds.
constexpr UINT TIME_PERIOD_MIN = 1;
constexpr UINT TIME_PERIOD_MAX = 1000000;

// Starts a timer: after `delay` ms (and every `delay` ms with TIME_PERIODIC)
// the callback runs on the timer thread with (id, 0, user, 0, 0). Returns the
// timer's id (never 0), or 0 when delay is outside 1..TIME_PERIOD_MAX or the
// callback is missing.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Stops a timer without waiting for a callback in progress; MMSYSERR_INVALPARAM
// for an id that is not running (a one-shot timer that fired is gone).
MMRESULT timeKillEvent(UINT timerId);
// timeGetTime lives in win32/kernel.h.

// ---- wave-out presence -------------------------------------------------------

VISTREL_DECLARE_HANDLE(HWAVEOUT);
using LPHWAVEOUT = HWAVEOUT*;

constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);
constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;

// 1 when the desktop has a sound device, else 0.
UINT waveOutGetNumDevs();
// Device WAVE_MAPPER or 0. MMSYSERR_NODRIVER without a sound device,
// MMSYSERR_BADDEVICEID for another device, WAVERR_BADFORMAT for a format
// that is not 8/16-bit PCM with consistent block align and rate, MMSYSERR_
// INVALFLAG for a callback kind other than CALLBACK_NULL, MMSYSERR_ALLOCATED
// when the device is marked busy (see vistrel::mmsystem::testing). With
// WAVE_FORMAT_QUERY only the check is made and `out` may be null.
MMRESULT waveOutOpen(LPHWAVEOUT out, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags);
MMRESULT waveOutClose(HWAVEOUT wave);

// ---- RIFF files (mmio) -------------------------------------------------------

VISTREL_DECLARE_HANDLE(HMMIO);

constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_EXCLUSIVE = 0x00000010;
constexpr DWORD MMIO_DENYWRITE = 0x00000020;
constexpr DWORD MMIO_DENYREAD = 0x00000030;
constexpr DWORD MMIO_DENYNONE = 0x00000040;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;
constexpr DWORD MMIO_DIRTY = 0x10000000;  // chunk flag: its size is to be written at ascend

constexpr UINT MMIO_CREATERIFF = 0x0020;
constexpr UINT MMIO_CREATELIST = 0x0040;

constexpr MMRESULT MMIOERR_FILENOTFOUND = 257;
constexpr MMRESULT MMIOERR_OUTOFMEMORY = 258;
constexpr MMRESULT MMIOERR_CANNOTOPEN = 259;
constexpr MMRESULT MMIOERR_CANNOTCLOSE = 260;
constexpr MMRESULT MMIOERR_CANNOTREAD = 261;
constexpr MMRESULT MMIOERR_CANNOTWRITE = 262;
constexpr MMRESULT MMIOERR_CANNOTSEEK = 263;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;
constexpr MMRESULT MMIOERR_PATHNOTFOUND = 267;
constexpr MMRESULT MMIOERR_ACCESSDENIED = 268;
constexpr MMRESULT MMIOERR_SHARINGVIOLATION = 269;

constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');

struct MMCKINFO {
  FOURCC ckid;          // chunk id
  DWORD cksize;         // size of the data part
  FOURCC fccType;       // form or list type (RIFF and LIST chunks)
  DWORD dwDataOffset;   // file offset of the data part
  DWORD dwFlags;        // MMIO_DIRTY
};
using LPMMCKINFO = MMCKINFO*;
using LPCMMCKINFO = const MMCKINFO*;

// Open information: only wErrorRet (the reason of a failed open) and
// cchBuffer (buffer size with MMIO_ALLOCBUF; 0 = 8 KiB) are used.
struct MMIOINFO {
  DWORD dwFlags;
  FOURCC fccIOProc;
  void* pIOProc;
  UINT wErrorRet;
  HANDLE htask;
  LONG cchBuffer;
  HPSTR pchBuffer;
  HPSTR pchNext;
  HPSTR pchEndRead;
  HPSTR pchEndWrite;
  LONG lBufOffset;
  LONG lDiskOffset;
  DWORD adwInfo[3];
  DWORD dwReserved1;
  DWORD dwReserved2;
  HMMIO hmmio;
};
using LPMMIOINFO = MMIOINFO*;

// Opens `name` (a Windows path) for writing: MMIO_WRITE or MMIO_READWRITE,
// with MMIO_CREATE to create or empty it; MMIO_EXCLUSIVE / MMIO_DENY* share
// modes. Reading is not provided (MMIOERR_CANNOTOPEN). Null on failure, the
// reason in info->wErrorRet when info is given.
HMMIO mmioOpen(LPCSTR name, LPMMIOINFO info, DWORD flags);
// Writes `size` bytes at the current position; the count, or -1.
LONG mmioWrite(HMMIO mmio, const char* data, LONG size);
// Writes a chunk header at the current position: ckid (FOURCC_RIFF or
// FOURCC_LIST with MMIO_CREATERIFF / MMIO_CREATELIST, fccType after it) and
// cksize, and fills dwDataOffset and dwFlags (MMIO_DIRTY).
MMRESULT mmioCreateChunk(HMMIO mmio, LPMMCKINFO chunk, UINT flags);
// Leaves a chunk: a created chunk gets its real size written (the data
// written since dwDataOffset); the position moves past its end, padded to
// an even offset.
MMRESULT mmioAscend(HMMIO mmio, LPMMCKINFO chunk, UINT flags);
// Flushes and closes; MMIOERR_CANNOTWRITE when the buffered data could not
// be written (the handle is closed all the same).
MMRESULT mmioClose(HMMIO mmio, UINT flags);

// ---- for tests ---------------------------------------------------------------

namespace vistrel::mmsystem::testing {

// How the wave-out probe sees the sound device.
enum class WaveOutState { FromDesktop, Absent, Busy };
void setWaveOutState(WaveOutState state);

}  // namespace vistrel::mmsystem::testing
