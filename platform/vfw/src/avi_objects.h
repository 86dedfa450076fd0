// The objects behind PAVISTREAM and PGETFRAME (internal to platform/vfw).
// A stream is counted; other kinds of stream (the writer's) derive from
// IAVIStream.
#pragma once

#include <vfw.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "avi_decode.h"
#include "avi_riff.h"

// AVIStreamReadFormat's answer from a stream's format block: its size with
// no buffer, else up to *size bytes of it.
inline HRESULT copyFormat(const std::vector<std::uint8_t>& have, void* format, LONG* size) {
  const LONG all = static_cast<LONG>(have.size());
  if (!format) {
    *size = all;
    return AVIERR_OK;
  }
  const LONG n = std::min(*size, all);
  if (n > 0) std::memcpy(format, have.data(), static_cast<std::size_t>(n));
  *size = n;
  return AVIERR_OK;
}

struct IAVIStream {
  virtual ~IAVIStream() = default;
  std::atomic<ULONG> refs{1};
  virtual void info(AVISTREAMINFOA& out) const = 0;
  virtual LONG start() const = 0;
  virtual LONG length() const = 0;
  // The writing side; a stream that is only read refuses it.
  virtual HRESULT setFormat(const void*, LONG) { return AVIERR_READONLY; }
  virtual HRESULT readFormat(void* format, LONG* size) const = 0;
  virtual HRESULT write(LONG, const void*, LONG, DWORD, LONG*, LONG*) { return AVIERR_READONLY; }
};

// A file opened to write or to read (platform/vfw's).
struct IAVIFile {
  virtual ~IAVIFile() = default;
  std::atomic<ULONG> refs{1};
};

namespace vistrel::vfw {

// A stream of an AVI file being read: the file stays open while it lives.
class ReadStream : public IAVIStream {
 public:
  std::unique_ptr<ByteSource> source;
  AviStream stream;
  bool indexed = false;
  void info(AVISTREAMINFOA& out) const override;
  LONG start() const override { return static_cast<LONG>(stream.header.start); }
  LONG length() const override;
  HRESULT readFormat(void* format, LONG* size) const override;
};

}  // namespace vistrel::vfw

struct IGetFrame {
  virtual ~IGetFrame() = default;
  virtual LPVOID frame(LONG position) = 0;
  IAVIStream* stream = nullptr;  // holds one reference
};
