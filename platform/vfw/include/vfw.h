// Video for Windows as our code uses it: reading AVI files (AVIFile streams
// and their frame readers) and DrawDib, the stretched drawing of a DIB.
//
// Behaviour kept from the original platform, and choices made here:
// - Files are AVI 1.0 RIFF files ("RIFF" "AVI "), read by our own reader,
//   with or without an "idx1" index (without one, the "movi" list is walked).
//   OpenDML extensions ("AVIX" parts, "indx" super indexes) are not read.
// - A stream handle is counted: AVIStreamOpenFromFileA gives one reference,
//   AVIStreamGetFrameOpen takes one more until AVIStreamGetFrameClose;
//   AVIStreamRelease returns the references left and frees the stream at 0.
//   The file stays open, in the share mode asked for, while its stream lives.
// - AVIStreamLength of a video stream is the number of frames the file
//   holds (its index or its "movi" list), whatever the stream header claims;
//   a frame listed past the end of the file stays in the count and reads as
//   null. A stream of fixed-size samples (audio) counts its samples.
// - AVIStreamGetFrame returns a packed DIB (BITMAPINFOHEADER, colour table,
//   bits), valid until the next call on the same frame reader or its close.
//   Uncompressed frames (1, 4, 8 with their colour table, 16, 24 or 32 bits)
//   come as they are stored; compressed ones are decoded (libavcodec) into
//   24-bit bottom-up DIBs. A frame that is missing, cut short or cannot be
//   decoded reads as null; a zero-sized chunk repeats the frame before it.
// - AVIStreamGetFrameOpen takes no wanted format other than "any" (null or
//   AVIGETFRAMEF_BESTDISPLAYFMT); a wanted header makes it fail (null).
// - A stream whose rate or scale is 0, whose frame size is absurd (more than
//   16384 pixels either way or 64 Mi pixels in all) or whose format block is
//   cut short fails to open (AVIERR_BADFORMAT).
// - DrawDibDraw draws through the GDI layer's StretchDIBits (colour on
//   colour stretching). Its source rectangle counts from the picture's top
//   row whatever the DIB's row order; a negative destination size means the
//   source size and a negative source size the whole picture. Null bits
//   mean the bits follow the header and colour table (a packed DIB).
// - AVIFileInit and AVIFileExit only count; streams work without them.
//
// The writing half:
// - AVIFileOpen with OF_CREATE | OF_WRITE makes (or empties) an AVI 1.0
//   file: "hdrl" with "avih" and one "strl" per stream, a "movi" list and an
//   "idx1" index. Streams are made with AVIFileCreateStream and given their
//   format with AVIStreamSetFormat before the first sample of the file is
//   written; later streams or format changes are refused
//   (AVIERR_UNSUPPORTED). Samples are appended in the order written,
//   whatever position AVIStreamWrite is given; the index keeps the
//   AVIIF_KEYFRAME flag of each write. A file stays under 2 GiB: a write
//   that would take it there fails (AVIERR_FILEWRITE) and the file keeps
//   everything written before. The file is finished (headers with the final
//   lengths, the index) when its last reference goes: AVIFileRelease and
//   the release of every stream made in it, in any order.
// - AVIFileOpen without OF_CREATE opens a file for reading: an AVI file
//   gives its streams, a PCM WAV file ("RIFF" "WAVE") one audio stream, to
//   AVIFileGetStream.
// - AVIMakeCompressedStream wraps a video stream of the file being written
//   with a compressor of the table ICInfo lists (libavcodec encoders). Its
//   AVIStreamSetFormat takes the 24-bit BI_RGB frames to be compressed
//   (bottom-up, rows packed or padded to 4 bytes) and gives the wrapped
//   stream the compressed format. Every write hands one frame to the
//   encoder; the encoder decides which frames are key frames (the index
//   carries its choice, a key frame at least every dwKeyFrameEvery frames
//   with AVICOMPRESSF_KEYFRAMES). With AVICOMPRESSF_DATARATE the encoders
//   that have a rate control aim at dwBytesPerSecond; dwQuality (0 to
//   10000) sets the quantiser of the others. The encoders hold back no
//   frames, so each write gives one chunk. 'DIB ' (or handler 0) is no
//   compression: the stream itself is handed back with one more reference.
// - AVISaveV copies its streams into a new file (no re-compression: a
//   compressor other than the stream's own is AVIERR_UNSUPPORTED),
//   interleaved per video frame: each video frame is followed by the
//   samples of the other streams up to the next frame's time. The callback
//   gets the percentage done, from 0 to 100, each time it changes; a
//   non-zero answer stops the save with AVIERR_USERABORT. A save that stops
//   or fails removes the file it was making.
// - VideoForWindowsVersion reports 1.10 (0x010A0000).
#pragma once

#include <windows.h>

#include <mmsystem.h>

// ---- results -----------------------------------------------------------------

constexpr HRESULT MAKE_AVIERR(unsigned n) { return static_cast<HRESULT>(0x80044000u + n); }
constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT AVIERR_UNSUPPORTED = MAKE_AVIERR(101);
constexpr HRESULT AVIERR_BADFORMAT = MAKE_AVIERR(102);
constexpr HRESULT AVIERR_MEMORY = MAKE_AVIERR(103);
constexpr HRESULT AVIERR_INTERNAL = MAKE_AVIERR(104);
constexpr HRESULT AVIERR_BADFLAGS = MAKE_AVIERR(105);
constexpr HRESULT AVIERR_BADPARAM = MAKE_AVIERR(106);
constexpr HRESULT AVIERR_BADSIZE = MAKE_AVIERR(107);
constexpr HRESULT AVIERR_BADHANDLE = MAKE_AVIERR(108);
constexpr HRESULT AVIERR_FILEREAD = MAKE_AVIERR(109);
constexpr HRESULT AVIERR_FILEWRITE = MAKE_AVIERR(110);
constexpr HRESULT AVIERR_FILEOPEN = MAKE_AVIERR(111);
constexpr HRESULT AVIERR_COMPRESSOR = MAKE_AVIERR(112);
constexpr HRESULT AVIERR_NOCOMPRESSOR = MAKE_AVIERR(113);
constexpr HRESULT AVIERR_READONLY = MAKE_AVIERR(114);
constexpr HRESULT AVIERR_NODATA = MAKE_AVIERR(115);
constexpr HRESULT AVIERR_BUFFERTOOSMALL = MAKE_AVIERR(116);
constexpr HRESULT AVIERR_CANTCOMPRESS = MAKE_AVIERR(117);
constexpr HRESULT AVIERR_USERABORT = MAKE_AVIERR(198);
constexpr HRESULT AVIERR_ERROR = MAKE_AVIERR(199);

// ---- stream types and records ---------------------------------------------------

constexpr FOURCC streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
constexpr FOURCC streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');
constexpr FOURCC streamtypeMIDI = mmioFOURCC('m', 'i', 'd', 's');
constexpr FOURCC streamtypeTEXT = mmioFOURCC('t', 'x', 't', 's');

// File open modes (OpenFile's), as AVIStreamOpenFromFile takes them.
constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
constexpr UINT OF_SHARE_COMPAT = 0x0000;
constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
constexpr UINT OF_SHARE_DENY_READ = 0x0030;
constexpr UINT OF_SHARE_DENY_NONE = 0x0040;
constexpr UINT OF_CREATE = 0x1000;

// Index entry flags of "idx1".
constexpr DWORD AVIIF_LIST = 0x00000001;
constexpr DWORD AVIIF_KEYFRAME = 0x00000010;
constexpr DWORD AVIIF_NOTIME = 0x00000100;

constexpr int AVISTREAMINFO_NAME = 64;
struct AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;  // dwRate / dwScale = samples per second
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[AVISTREAMINFO_NAME];
};
using LPAVISTREAMINFOA = AVISTREAMINFOA*;
using AVISTREAMINFO = AVISTREAMINFOA;

// Streams and frame readers are objects of the layer (platform/vfw/src).
struct IAVIStream;
struct IGetFrame;
using PAVISTREAM = IAVIStream*;
using PGETFRAME = IGetFrame*;

#define AVIGETFRAMEF_BESTDISPLAYFMT (reinterpret_cast<LPBITMAPINFOHEADER>(static_cast<LONG_PTR>(1)))

// ---- AVIFile ----------------------------------------------------------------------

void AVIFileInit();
void AVIFileExit();

// Opens stream `index` (0 first) among the streams of type `type` (0: of any
// type) of an AVI file. `file` is a Windows path (through the drive map).
// AVIERR_FILEOPEN when the file cannot be opened, AVIERR_FILEREAD when it
// cannot be read, AVIERR_BADFORMAT when it is no AVI file or the stream's
// header or format is unusable, AVIERR_NODATA when there is no such stream.
HRESULT AVIStreamOpenFromFileA(PAVISTREAM* stream, LPCSTR file, DWORD type, LONG index, UINT mode,
                               GUID* handler);
#define AVIStreamOpenFromFile AVIStreamOpenFromFileA
ULONG AVIStreamAddRef(PAVISTREAM stream);
ULONG AVIStreamRelease(PAVISTREAM stream);
// The stream's header (dwLength as AVIStreamLength) in up to `size` bytes.
HRESULT AVIStreamInfoA(PAVISTREAM stream, LPAVISTREAMINFOA info, LONG size);
#define AVIStreamInfo AVIStreamInfoA
// First sample (the header's dwStart) and sample count; -1 for a null stream.
LONG AVIStreamStart(PAVISTREAM stream);
LONG AVIStreamLength(PAVISTREAM stream);
// Milliseconds at sample position `sample` (rounded down), and back;
// -1 for a null stream.
LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample);
LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG ms);

// A frame reader of a video stream; null when the stream is not video, its
// format can be neither shown as it is nor decoded, or a wanted format is
// given.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted);
// Frame at stream position `position` (the first is AVIStreamStart) as a
// packed DIB, or null.
LPVOID AVIStreamGetFrame(PGETFRAME reader, LONG position);
HRESULT AVIStreamGetFrameClose(PGETFRAME reader);


// ---- writing -----------------------------------------------------------------------

struct IAVIFile;
using PAVIFILE = IAVIFile*;

constexpr DWORD AVIIF_COMPRESSOR = 0x0FFF0000;

constexpr DWORD AVICOMPRESSF_INTERLEAVE = 0x01;
constexpr DWORD AVICOMPRESSF_DATARATE = 0x02;
constexpr DWORD AVICOMPRESSF_KEYFRAMES = 0x04;
constexpr DWORD AVICOMPRESSF_VALID = 0x08;

struct AVICOMPRESSOPTIONS {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwKeyFrameEvery;
  DWORD dwQuality;  // 0 to 10000; (DWORD)-1 the compressor's default
  DWORD dwBytesPerSecond;
  DWORD dwFlags;
  LPVOID lpFormat;
  DWORD cbFormat;
  LPVOID lpParms;
  DWORD cbParms;
  DWORD dwInterleaveEvery;
};
using LPAVICOMPRESSOPTIONS = AVICOMPRESSOPTIONS*;

// Progress of AVISaveV in percent; non-zero stops the save.
using AVISAVECALLBACK = BOOL (*)(int percent);

// `mode` OF_CREATE | OF_WRITE makes a file to write, anything else opens one
// to read. AVIERR_FILEOPEN when it cannot be made or opened, AVIERR_BADFORMAT
// when a file to read is neither AVI nor WAV.
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR name, UINT mode, GUID* handler);
#define AVIFileOpen AVIFileOpenA
ULONG AVIFileAddRef(PAVIFILE file);
ULONG AVIFileRelease(PAVIFILE file);
// Stream `index` among the file's streams of type `type` (0: any type);
// AVIERR_NODATA when there is none.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index);
// A new stream with this header in a file being written.
HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, AVISTREAMINFOA* info);
#define AVIFileCreateStream AVIFileCreateStreamA
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG size);
// The format block: with `format` null only its size in *size; otherwise up
// to *size bytes, *size set to the bytes given.
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG* size);
// Appends `samples` samples (a video frame is one) of `bytes` bytes.
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bytes, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten);
HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, AVICOMPRESSOPTIONS* options,
                                GUID* handler);
HRESULT AVISaveVW(LPCWSTR file, GUID* handler, AVISAVECALLBACK callback, int count, PAVISTREAM* streams,
                  LPAVICOMPRESSOPTIONS* options);
HRESULT AVISaveVA(LPCSTR file, GUID* handler, AVISAVECALLBACK callback, int count, PAVISTREAM* streams,
                  LPAVICOMPRESSOPTIONS* options);

// High word the major and minor version (0x010A: 1.10).
DWORD VideoForWindowsVersion();

// ---- installable compressors --------------------------------------------------------

VISTREL_DECLARE_HANDLE(HIC);

constexpr DWORD ICTYPE_VIDEO = mmioFOURCC('v', 'i', 'd', 'c');
constexpr UINT ICMODE_COMPRESS = 1;
constexpr UINT ICMODE_DECOMPRESS = 2;
constexpr UINT ICMODE_QUERY = 4;

constexpr DWORD VIDCF_QUALITY = 0x0001;
constexpr DWORD VIDCF_CRUNCH = 0x0002;
constexpr DWORD VIDCF_TEMPORAL = 0x0004;
constexpr DWORD VIDCF_COMPRESSFRAMES = 0x0008;
constexpr DWORD VIDCF_FASTTEMPORALC = 0x0020;

constexpr LRESULT ICERR_OK = 0;
constexpr LRESULT ICERR_BADHANDLE = -8;

struct ICINFO {
  DWORD dwSize;
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwVersion;
  DWORD dwVersionICM;
  WCHAR szName[16];
  WCHAR szDescription[128];
  WCHAR szDriver[128];
};
static_assert(sizeof(ICINFO) == 568);

// The compressors, in table order: Cinepak 'cvid', Microsoft Video 1
// 'CRAM', Motion JPEG 'MJPG', MPEG-4 part 2 'FMP4', H.264 'H264' (libx264)
// and uncompressed 'DIB '; one whose encoder libavcodec lacks is left out.
// ICInfo fills the record of compressor number `index` of `type`
// (ICTYPE_VIDEO, or 0 for any); FALSE past the last.
BOOL ICInfo(DWORD type, DWORD index, ICINFO* info);
// Handler codes compare without letter case; null when none is listed.
HIC ICOpen(DWORD type, DWORD handler, UINT mode);
// Bytes copied into `info` (up to `size`), 0 for a bad handle.
LRESULT ICGetInfo(HIC ic, ICINFO* info, DWORD size);
LRESULT ICClose(HIC ic);

// ---- DrawDib --------------------------------------------------------------------

VISTREL_DECLARE_HANDLE(HDRAWDIB);

constexpr UINT DDF_SAME_HDC = 0x0004;
constexpr UINT DDF_SAME_DRAW = 0x0008;
constexpr UINT DDF_NOTKEYFRAME = 0x0080;
constexpr UINT DDF_HALFTONE = 0x1000;

HDRAWDIB DrawDibOpen();
BOOL DrawDibClose(HDRAWDIB hdd);
// Stretches the source rectangle of the DIB (`header`, its colour table
// after it, `bits`) over the destination rectangle of `dc`. FALSE for an
// unknown handle, a bad DC, a header GDI cannot draw or a failed draw.
BOOL DrawDibDraw(HDRAWDIB hdd, HDC dc, int xDst, int yDst, int dxDst, int dyDst, LPBITMAPINFOHEADER header,
                 LPVOID bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT flags);

namespace vistrel::vfw::testing {

// Makes DrawDibOpen return null, or DrawDibDraw return FALSE without
// drawing, until set back to false.
void setDrawDibOpenFails(bool fail);
void setDrawDibDrawFails(bool fail);

// A compressor record of a replaced table: what ICInfo and ICGetInfo give,
// and whether ICOpen opens it.
struct CompressorRecord {
  DWORD type = ICTYPE_VIDEO;
  DWORD handler = 0;
  const char* name = "";
  const char* description = "";
  const char* driver = "";
  DWORD flags = 0;
  bool opens = true;
};
// Replaces the compressor table until restoreCompressorTable().
void setCompressorTable(const CompressorRecord* records, int count);
void restoreCompressorTable();
// Largest file the writer makes (2 GiB less one byte unless set).
void setFileSizeLimit(unsigned long long bytes);

}  // namespace vistrel::vfw::testing
