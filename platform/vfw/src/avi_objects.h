// The objects behind PAVISTREAM and PGETFRAME (internal to platform/vfw).
// A stream is counted; other kinds of stream (the writer's) derive from
// IAVIStream.
#pragma once

#include <vfw.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "avi_decode.h"
#include "avi_riff.h"

struct IAVIStream {
  virtual ~IAVIStream() = default;
  std::atomic<ULONG> refs{1};
  virtual void info(AVISTREAMINFOA& out) const = 0;
  virtual LONG start() const = 0;
  virtual LONG length() const = 0;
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
  LONG length() const override { return static_cast<LONG>(stream.samples.size()); }
};

}  // namespace vistrel::vfw

struct IGetFrame {
  virtual ~IGetFrame() = default;
  virtual LPVOID frame(LONG position) = 0;
  IAVIStream* stream = nullptr;  // holds one reference
};
