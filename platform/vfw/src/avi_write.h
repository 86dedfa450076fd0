// The AVI file being written and its streams (internal to platform/vfw).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "avi_objects.h"

namespace vistrel::vfw {

// A handler code with its letters in upper case (handlers compare so).
inline std::uint32_t upperFourcc(std::uint32_t f) {
  std::uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>((f >> (8 * i)) & 0xFF);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << (8 * i);
  }
  return out;
}

// Largest file the writer makes.
extern std::uint64_t g_fileSizeLimit;

// A compressor of the table ICInfo lists; `encoder` is libavcodec's name
// (empty: no compression, or a test record).
struct CompressorRecordData {
  DWORD type = 0, handler = 0;
  std::string name, description, driver;
  DWORD flags = 0;
  bool opens = true;
  std::string encoder;
};

struct OutStream {
  AVISTREAMINFOA info{};
  std::vector<std::uint8_t> format;
  int number = 0;
  std::uint32_t chunkId = 0;
  std::uint32_t length = 0;   // samples written
  std::uint32_t largest = 0;  // largest chunk
};

// Headers are reserved when the first sample comes (their size is known
// then: streams and formats are fixed) and written again at the end.
class AviOutFile : public IAVIFile {
 public:
  ~AviOutFile() override;
  bool open(const char* name);
  HRESULT createStream(const AVISTREAMINFOA& info, PAVISTREAM* out);
  HRESULT setFormat(OutStream& s, const void* format, LONG size);
  HRESULT append(OutStream& s, const void* data, std::uint32_t size, DWORD flags);
  void setInterleaved() { interleaved_ = true; }
  bool ok() const { return ok_; }
  // The file is removed at its release instead of taking its name.
  void abandon() { ok_ = false; }
  // Writes what is held back (the last data, the index, the headers); true
  // when every byte of the file went out, so that its release names it.
  bool complete() {
    finish();
    return ok_;
  }
  std::size_t streamCount() const { return streams_.size(); }
  OutStream& stream(std::size_t i) { return *streams_[i]; }
  const std::string& path() const { return path_; }

 private:
  struct IndexEntry {
    std::uint32_t id, flags, offset, size;
  };
  std::vector<std::uint8_t> headers() const;
  bool reserveHeaders();
  bool flush();
  void finish();

  // Ending of the name the file has until it is whole (as every writer of
  // the program's files uses).
  static constexpr const char kTempEnding[] = ".~tmp";

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::string path_, temp_;
  std::vector<std::unique_ptr<OutStream>> streams_;
  std::vector<IndexEntry> index_;
  std::vector<std::uint8_t> buffer_;  // bytes not yet written, from position_ - size
  std::uint64_t position_ = 0;        // end of the file as written so far
  std::uint64_t moviStart_ = 0;
  bool started_ = false, finished_ = false, ok_ = true, interleaved_ = false;
};

// A stream of a file being written; it holds a reference on its file.
class WriteStream : public IAVIStream {
 public:
  WriteStream(AviOutFile* file, OutStream* s);
  ~WriteStream() override;
  void info(AVISTREAMINFOA& out) const override;
  LONG start() const override { return static_cast<LONG>(s_->info.dwStart); }
  LONG length() const override { return static_cast<LONG>(s_->length); }
  HRESULT setFormat(const void* format, LONG size) override;
  HRESULT readFormat(void* format, LONG* size) const override;
  HRESULT write(LONG samples, const void* data, LONG bytes, DWORD flags, LONG* samplesWritten,
                LONG* bytesWritten) override;
  OutStream& state() { return *s_; }
  AviOutFile& file() { return *file_; }

 private:
  AviOutFile* file_;
  OutStream* s_;
};

}  // namespace vistrel::vfw
