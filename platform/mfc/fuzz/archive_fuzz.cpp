// libFuzzer target of the class library's archive reader. The input is
// loaded as a run of values whose types it picks itself (one byte before
// each value), through a small archive buffer so loads cross buffer
// refills. Whatever loaded is stored again and must load back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <variant>
#include <vector>

#include "afx.h"
#include "afxarch.h"

namespace {

// A CFile over bytes in memory.
class MemoryFile : public CFile {
 public:
  explicit MemoryFile(std::vector<BYTE> bytes = {}) : bytes_(std::move(bytes)) {}
  UINT Read(void* buffer, UINT count) override {
    // Read, Write and Seek all keep at_ within the size, so this subtraction can't wrap. At the
    // end of the data the count is 0, which tells the archive that nothing is left.
    std::size_t n = std::min<std::size_t>(count, bytes_.size() - at_);
    if (n) std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<UINT>(n);
  }
  void Write(const void* buffer, UINT count) override {
    // Writing in the middle overwrites; only the part past the end makes the file grow.
    if (at_ + count > bytes_.size()) bytes_.resize(at_ + count);
    if (count) std::memcpy(bytes_.data() + at_, buffer, count);
    at_ += count;
  }
  ULONGLONG Seek(LONGLONG offset, UINT from) override {
    LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(at_) : static_cast<LONGLONG>(bytes_.size());
    if (base + offset < 0) std::abort();  // the archive never seeks before the start
    at_ = static_cast<std::size_t>(base + offset);
    // A seek past the end fills the gap with zero bytes, which keeps at_ within the data.
    if (at_ > bytes_.size()) bytes_.resize(at_);
    return at_;
  }
  ULONGLONG GetLength() const override { return bytes_.size(); }
  ULONGLONG GetPosition() const override { return at_; }
  void Flush() override {}
  void Close() override {}
  void Abort() override {}
  const std::vector<BYTE>& bytes() const { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
  std::size_t at_ = 0;
};

using Value = std::variant<BYTE, WORD, DWORD, ULONGLONG, float, double, CString>;

Value loadOne(CArchive& ar, BYTE type) {
  // Every byte picks some type, so no input is rejected for its type: 0 to 5 are the numbers, and
  // 6 or 13 give a CString.
  switch (type % 7) {
    case 0: { BYTE v; ar >> v; return v; }
    case 1: { WORD v; ar >> v; return v; }
    case 2: { DWORD v; ar >> v; return v; }
    case 3: { ULONGLONG v; ar >> v; return v; }
    case 4: { float v; ar >> v; return v; }
    case 5: { double v; ar >> v; return v; }
    default: { CString v; ar >> v; return v; }
  }
}

void storeOne(CArchive& ar, const Value& v) {
  // The variant holds the exact type, so the matching operator of the archive is used and the
  // value is stored in the form loadOne reads.
  std::visit([&](const auto& x) { ar << x; }, v);
}

bool sameValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  // Floats are compared by their bytes, because a NaN isn't equal to itself and 0.0 equals -0.0.
  // Either would hide or fake a difference.
  if (const auto* f = std::get_if<float>(&a)) return std::memcmp(f, &std::get<float>(b), sizeof(float)) == 0;
  if (const auto* d = std::get_if<double>(&a)) return std::memcmp(d, &std::get<double>(b), sizeof(double)) == 0;
  if (const auto* s = std::get_if<CString>(&a)) return *s == std::get<CString>(b);
  return a == b;
}

// Loads values until the data ends; types are read from the data itself.
std::vector<Value> loadAll(MemoryFile& file, int bufferSize, const std::vector<BYTE>* types) {
  std::vector<Value> out;
  CArchive ar(&file, CArchive::load, bufferSize);
  try {
    // With a list of types the loop ends after the last one; without it, only the exception at the
    // end of the data stops it.
    for (std::size_t i = 0; types ? i < types->size() : true; ++i) {
      BYTE type;
      if (types) {
        type = (*types)[i];
      } else {
        ar >> type;
      }
      out.push_back(loadOne(ar, type));
    }
  } catch (CException* e) {
    // The archive reports the end of data by throwing. Values loaded before that are still
    // returned, so a short result shows up as a smaller count.
    e->Delete();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the buffer size, from 1 (byte 0) to 64 (byte 255), and isn't part of the
  // archive data.
  const int bufferSize = 1 + data[0] % 64;
  MemoryFile input(std::vector<BYTE>(data + 1, data + size));
  std::vector<BYTE> types;
  std::vector<Value> loaded;
  {
    CArchive ar(&input, CArchive::load, bufferSize);
    try {
      while (true) {
        BYTE type;
        ar >> type;
        Value v = loadOne(ar, type);
        // Type and value are recorded only after the whole value has loaded. A value cut off by
        // the end of the data leaves neither, so both lists stay the same length.
        types.push_back(type);
        loaded.push_back(std::move(v));
      }
    } catch (CException* e) {
      e->Delete();
    }
  }

  MemoryFile stored;
  {
    CArchive ar(&stored, CArchive::store, bufferSize);
    for (const Value& v : loaded) storeOne(ar, v);
    // Close writes out what is still in the archive's buffer, so it must come before
    // stored.bytes() is read.
    ar.Close();
  }
  MemoryFile again(stored.bytes());
  // The stored data holds values without type bytes, so the recorded types have to be passed in to
  // read it back.
  std::vector<Value> back = loadAll(again, bufferSize, &types);
  // The stored run must load completely; a lower count means that loading stopped early.
  if (back.size() != loaded.size()) std::abort();
  for (std::size_t i = 0; i < back.size(); ++i)
    if (!sameValue(back[i], loaded[i])) std::abort();
  return 0;
}
