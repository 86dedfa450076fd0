/*
 * Carries a clip file through its stages: a measuring session without a storage, the creation of
 * the real storage, the copying of the player, the writing of text-in lines and the closing.
 * BeginMeasuring and EndMeasuring bracket the first session and yield the measured sizes plus a
 * fresh count for the second. CountFrame and WriteTextInRecords then add to that count and refuse
 * what would exceed the measurement.
 */
#include "ClipFile.h"

#include <algorithm>
#include <cstring>

#include "ClipBuilder.h"
#include "orno/date_time.h"
#include "orno/exception.h"
#include "orno/file_handle.h"
#include "orno/globals.h"
#include "win32/files.h"
#include "win32/kernel.h"

namespace clipbuild {

bool BeginMeasuring(Orno::RecordingWriter& writer, Orno::ClipHeader& header, Orno::ClipCopyFileSizes& sizes,
                    std::uint32_t playerSize, std::uint64_t limit) {
  sizes.assign(*Orno::clipCopySizePreset());
  sizes.setExecutableSize(playerSize);
  sizes.setLimit(limit);
  sizes.setSize(Orno::ClipCopyFileSizes::clipData, kPlayerUnit);
  try {
    // No storage set is given, so this session serves only to add up sizes.
    writer.begin(nullptr);
    writer.setClipHeader(&header);
    if (!writer.openSection()) return false;
    // Assigned after the section is open, so these figures replace whatever the writer held until
    // then.
    writer.sizes.assign(sizes);
  } catch (Orno::Exception&) {
    return false;
  }
  return true;
}

// The sizes are taken after the section closes and before the session ends. `written` restarts
// from the same preset, player size and player unit as the measurement did, so the two can be
// compared; only the limit is 0.
std::uint64_t EndMeasuring(Orno::RecordingWriter& writer, Orno::ClipCopyFileSizes& measured,
                           Orno::ClipCopyFileSizes& written, std::uint32_t playerSize) {
  writer.closeSection();
  measured.assign(writer.sizes);
  writer.end();
  written.assign(*Orno::clipCopySizePreset());
  written.setExecutableSize(playerSize);
  written.setSize(Orno::ClipCopyFileSizes::clipData, kPlayerUnit);
  written.setLimit(0);
  return measured.total();
}

Orno::StorageInfo ClipStorageInfo(std::uint16_t version) {
  Orno::StorageInfo info;
  info.clear();
  std::memcpy(info.magic, Orno::StorageInfo::clipMagic, Orno::StorageInfo::magicSize);
  info.formatCode = 0xFE;
  info.version = version;
  info.kind = 3;
  return info;
}

// Works from the outside in: disk, storage, set, writer. A false return undoes nothing already
// opened; CloseClip releases each part according to its state.
bool CreateClipStorage(Orno::FjordDisk& disk, Orno::ClipCopyStorage& storage, Orno::StorageSet& set,
                       Orno::RecordingWriter& writer, const char* fileName, const Orno::ClipCopyFileSizes& sizes,
                       std::uint16_t version) {
  // A null name becomes an empty one, and a long name is cut to 127 characters to keep the
  // terminator.
  char name[128] = {};
  std::strncpy(name, fileName ? fileName : "", sizeof name - 1);
  if (!disk.setName(name)) return false;
  if (!disk.open(true)) {
    storage.online = false;
    return false;
  }
  // Set while the disk is open for writing.
  storage.online = true;
  if (!storage.create(&disk, sizes, ClipStorageInfo(version))) return false;
  set.open();
  set.addStorage(&storage);
  writer.begin(&set);
  return writer.openSection();
}

// Fills the storage's executable area from the player file in blocks of 64 KiB. Both handles are
// closed on every path that opened them.
bool CopyPlayer(Orno::ClipCopyStorage& storage, const char* playerPath) {
  Orno::PFileHandle handle;
  if (!storage.openExecutable(handle)) return false;
  HANDLE player = ::CreateFileA(playerPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (player == INVALID_HANDLE_VALUE) {
    handle.close();
    return false;
  }
  handle.seek(Orno::PFileHandle::fromStart, 0);
  BYTE buffer[65536];
  bool failed = false;
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(player, buffer, sizeof buffer, &got, nullptr)) {
      failed = true;
      break;
    }
    // A successful read of 0 bytes is the end of the file, not an error.
    if (got == 0) break;
    if (!handle.write(buffer, got, true)) {
      failed = true;
      break;
    }
  }
  ::CloseHandle(player);
  // A failed flush fails the copy as well; after an earlier failure it is skipped.
  if (!failed) failed = !handle.flush();
  handle.close();
  return !failed;
}

// Adds first and compares afterwards, so a frame that exceeds the measured index or data size may
// already be counted in `written` when false comes back.
bool CountFrame(Orno::ClipCopyFileSizes& written, const Orno::ClipCopyFileSizes& measured, std::uint64_t storedSize) {
  using S = Orno::ClipCopyFileSizes;
  return written.addFrame(storedSize) && written.size(S::frameIndex) <= measured.size(S::frameIndex) &&
         written.size(S::frameData) <= measured.size(S::frameData);
}

// Writes each line of a transaction as its own record, with keys that strictly rise within the
// transaction. A failure part way leaves the earlier lines written.
bool WriteTextInRecords(Orno::RecordingWriter& writer, Transaction& t, bool ownTimes, int channel,
                        std::uint32_t cameraMask, Orno::ClipCopyFileSizes* written,
                        const Orno::ClipCopyFileSizes& measured) {
  const TransactionHeader& header = t.header();
  const int n = std::max(t.m_nEventCount, 0);
  std::uint32_t prev = 0;
  for (int i = 0; i < n; ++i) {
    Orno::TextInRecord record;
    record.clear();
    std::int32_t time = header.time;
    std::uint32_t ms = static_cast<std::uint32_t>(header.key);
    const EventDataHeader* event = t.eventDataHeader(i);
    const char* text = t.eventData(i);
    if (!event) return false;
    // With ownTimes set, every line keeps the time and key of the transaction's header; otherwise
    // it takes its own event's stamp.
    if (!ownTimes) {
      time = event->time;
      ms = event->ms;
    }
    const Fields f = LocalFields(time);
    const std::uint32_t s = ((static_cast<std::uint32_t>(f.day) * 24 + f.hour) * 60 + f.minute) * 60 + f.second;
    std::uint32_t m = s * 1000 + ms;
    // Lines of one moment would share a key: three at 176400020 become 176400020, 176400021 and
    // 176400022. A line stamped earlier than the one before it is moved up in the same way.
    if (m <= prev) m = prev + 1;
    prev = m;
    // Splits the key back into day and time, so a line moved up far enough takes its clock time
    // along. After the line's own ms are taken off, a push of 1 ms is lost in the division by 1000
    // and the second stays. Year and month come from the original stamp.
    std::uint32_t r = m - ms;
    const int day = static_cast<int>(r / 86400000);
    r -= static_cast<std::uint32_t>(day) * 86400000;
    const int hour = static_cast<int>(r / 3600000);
    r -= static_cast<std::uint32_t>(hour) * 3600000;
    const int minute = static_cast<int>(r / 60000);
    r -= static_cast<std::uint32_t>(minute) * 60000;
    const int second = static_cast<int>(r / 1000);
    record.key.set(0, Orno::packDateTime(f.year, f.month, day, hour, minute, second), m);
    char buffer[kEventText];
    const std::uint32_t copied = std::min<std::uint32_t>(event->length, kEventText - 1);
    if (copied > 0 && text) std::memcpy(buffer, text, copied);
    // The core's texts are `length` bytes without a terminator, and the
    // storage keeps its texts without one too: every copied byte is text
    // (overwriting the last with a NUL would cut each line's last
    // character); the NUL after them only bounds the buffer.
    buffer[copied] = 0;
    record.textLength = copied;
    // Two lines are first and last, with no middle one.
    record.linePosition = n == 1 ? Orno::TextInHeader::lineOnly
                                 : (i == 0 ? Orno::TextInHeader::lineFirst
                                           : (i == n - 1 ? Orno::TextInHeader::lineLast : Orno::TextInHeader::lineMiddle));
    // The record's channel is a text-in channel of the storage; the camera
    // is carried by its camera mask.
    record.channel = static_cast<std::uint8_t>(channel % Orno::textInChannelCount);
    record.cameraMask = cameraMask;
    record.text = buffer;
    // A null `written` turns the check off. The check precedes the write, so a line beyond the
    // measured sizes never reaches the storage.
    if (written) {
      using S = Orno::ClipCopyFileSizes;
      if (!written->addTextIn(record.storedSize()) || written->size(S::textInIndex) > measured.size(S::textInIndex) ||
          written->size(S::textInData) > measured.size(S::textInData))
        return false;
    }
    if (!writer.writeTextIn(record)) return false;
  }
  return true;
}

// Releases in the reverse order of CreateClipStorage. All steps but the writer's end test their
// state first, so this also serves after a set-up that stopped half way; `disk` may be null.
void CloseClip(Orno::RecordingWriter& writer, Orno::StorageSet& set, Orno::ClipCopyStorage& storage,
               Orno::FjordDisk* disk) {
  if (writer.sectionOpen()) writer.closeSection();
  writer.end();
  // The storage joins its set before the writing session opens: a failed
  // set-up leaves it there, so the set is released whatever the pass.
  if (set.isOpen()) {
    set.removeStorage(&storage);
    set.close();
  }
  if (storage.attached) storage.detach();
  if (disk && disk->opened()) disk->close();
}

}  // namespace clipbuild
