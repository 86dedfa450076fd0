// Test streams: small H.264 sequences made with libavcodec's libx264
// encoder (no reordered pictures, as recorders write them), an in-memory
// store and a temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frames.h"

namespace vistrel::searchcore::engine::testing {

// `frames` access units of a w x h stream with a key picture every `gop`;
// the picture content depends on `seed` and the frame number, with luma
// noise of `noise` levels (a camera's grain).
std::vector<std::vector<std::uint8_t>> encodeStream(int w, int h, int frames, int gop, int seed, int noise = 8);

class MemoryStore : public ItemStore {
 public:
  std::uint64_t add(std::vector<std::uint8_t> payload) {
    payloads_[next_] = std::move(payload);
    return next_++;
  }
  bool read(const IndexItem& item, std::vector<std::uint8_t>& out) override {
    auto it = payloads_.find(item.handle);
    if (it == payloads_.end()) return false;
    out = it->second;
    return true;
  }
  void drop(std::uint64_t handle) { payloads_.erase(handle); }
  std::vector<std::uint8_t>& at(std::uint64_t handle) { return payloads_.at(handle); }

 private:
  std::map<std::uint64_t, std::vector<std::uint8_t>> payloads_;
  std::uint64_t next_ = 1;
};

// A folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a shell command; its exit status.
int run(const std::string& command);

std::vector<std::uint8_t> readFile(const std::filesystem::path& p);

}  // namespace vistrel::searchcore::engine::testing
