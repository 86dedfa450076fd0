// libFuzzer target of the clip file reader (what the player opens). A small
// clip (a player program, six frames of two cameras, two text-in lines) is
// made once through the clip storage and the recording writer; each input
// is a list of patches laid over its parts (part u8, offset u16 LE, length
// u8, the bytes), the part chosen among the player's head, bankInfo.info,
// storageInfo.dat, frame.idx, frame.dat, textIn.idx and textIn.dat, or a
// new length of the file. The damaged clip is opened and, when it opens,
// every frame and text-in line is read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clip_file_fixture.h"
#include "orno/clip_open.h"
#include "orno/exception.h"
#include "orno/recording_writer.h"
#include "orno/storage_set.h"

namespace {

using Orno::ClipCopyFileSizes;

class Clip : public storage_test::ClipFileTest {
 public:
  void TestBody() override {}

  void make() {
    SetUp();
    sizes = storage_test::smallClipSizes();
    makeClip(sizes);
    fillClipHeader();
    if (!create(sizes)) std::abort();
    Orno::StorageSet set;
    set.open();
    set.addStorage(&storage);
    Orno::RecordingWriter writer;
    writer.begin(&set);
    if (!writer.openSection()) std::abort();
    std::deque<std::vector<std::uint8_t>> payloads;
    for (int i = 0; i < 6; ++i) {
      Orno::FrameRecord r;
      r.kind = i == 5 ? Orno::FrameRecord::kindAudio : Orno::FrameRecord::kindVideo;
      r.camera = static_cast<std::uint8_t>(i % 2);
      r.textCamera = Orno::FrameRecord::none;
      r.key = Orno::RecordKey(0, Orno::packDateTime(2024, 5, 1, 10, 0, i), 36000000u + 1000u * i);
      payloads.emplace_back(200 + 50 * i, static_cast<std::uint8_t>(i + 1));
      r.payload = payloads.back().data();
      r.payloadSize = static_cast<std::uint32_t>(payloads.back().size());
      r.flags = 1 | Orno::FrameRecord::flagFingerprint;
      r.frameNumber = static_cast<std::uint32_t>(i);
      r.width = 704;
      r.height = 480;
      r.setTitle("Camera");
      if (!writer.writeFrame(r)) std::abort();
    }
    const char* texts[] = {"ITEM 1", "TOTAL 12.50"};
    for (int i = 0; i < 2; ++i) {
      Orno::TextInRecord t;
      t.channel = 1;
      t.linePosition = i == 0 ? Orno::TextInRecord::lineFirst : Orno::TextInRecord::lineLast;
      t.key = Orno::RecordKey(0, Orno::packDateTime(2024, 5, 1, 10, 0, 3), 36003000u + i);
      t.textLength = static_cast<std::uint32_t>(std::strlen(texts[i]));
      t.cameraMask = 1;
      t.text = texts[i];
      if (!writer.writeTextIn(t)) std::abort();
    }
    writer.flush();
    writer.closeSection();
    writer.end();
    set.removeStorage(&storage);
    set.close();
    closeClip();
    pristine = storage_test::readHostFile(storage_test::hostPath(path));
    // The player program's head: any bytes but zeros.
    for (std::size_t i = 0; i < 4096; ++i) pristine[i] = static_cast<std::uint8_t>(i * 7 + 3);
    storage_test::writeHostFile(storage_test::hostPath(path), pristine);
  }

  // The clip stays on the file as made; each input's patches and length
  // are laid over it and taken back afterwards, so an input writes only
  // the bytes it changes.
  void damageAndRead(const std::uint8_t* data, std::size_t size) {
    static const ClipCopyFileSizes::Part parts[] = {
        ClipCopyFileSizes::executable, ClipCopyFileSizes::bankInfo,   ClipCopyFileSizes::storageInfo,
        ClipCopyFileSizes::frameIndex, ClipCopyFileSizes::frameData,  ClipCopyFileSizes::textInIndex,
        ClipCopyFileSizes::textInData};
    constexpr std::size_t kParts = sizeof parts / sizeof parts[0];
    const std::string host = storage_test::hostPath(path);
    std::fstream file(host, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<std::pair<std::size_t, std::size_t>> touched;
    std::size_t length = pristine.size();
    for (std::size_t at = 0; at + 4 <= size;) {
      const std::size_t which = data[at] % (kParts + 1);
      std::size_t offset = data[at + 1] | data[at + 2] << 8;
      std::size_t count = data[at + 3];
      at += 4;
      count = std::min(count, size - at);
      if (which == kParts) {
        // A new length: cut by up to 64 KiB steps, or grown by a block.
        const std::size_t cut = (offset % 64 + 1) * 65536 / (count % 4 + 1);
        length = offset & 0x8000 ? pristine.size() + 65536 : pristine.size() - std::min(cut, pristine.size());
        at += count;
        continue;
      }
      const std::size_t begin = static_cast<std::size_t>(sizes.offsetOf(parts[which]));
      const std::size_t room = std::min<std::size_t>(sizes.size(parts[which]), 4096);
      offset %= room;
      count = std::min(count, room - offset);
      file.seekp(static_cast<std::streamoff>(begin + offset));
      file.write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(count));
      touched.emplace_back(begin + offset, count);
      at += count;
    }
    file.close();
    if (length != pristine.size()) std::filesystem::resize_file(host, length);
    try {
      Orno::ClipFileReader reader;
      if (reader.open(path.c_str()) == Orno::ClipFileReader::Status::ok) {
        Orno::FrameRecord frame;
        std::vector<std::uint8_t> payload;
        for (std::uint32_t i = 0, n = reader.frameCount(); i < n; ++i) reader.readFrame(i, frame, payload);
        std::vector<Orno::TextInRecord> lines;
        std::vector<std::string> texts;
        reader.readTextIns(lines, texts);
      }
    } catch (const Orno::Exception&) {
    }
    if (length != pristine.size()) std::filesystem::resize_file(host, pristine.size());
    std::fstream back(host, std::ios::in | std::ios::out | std::ios::binary);
    if (length < pristine.size()) touched.emplace_back(length, pristine.size() - length);
    for (const auto& [from, count] : touched) {
      back.seekp(static_cast<std::streamoff>(from));
      back.write(reinterpret_cast<const char*>(pristine.data() + from), static_cast<std::streamsize>(count));
    }
  }

 private:
  ClipCopyFileSizes sizes;
  std::vector<std::uint8_t> pristine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Clip* clip = [] {
    auto* c = new Clip;  // lives for the whole run
    c->make();
    return c;
  }();
  clip->damageAndRead(data, size);
  return 0;
}
