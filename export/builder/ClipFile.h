// The clip file's window-free steps, shared by the program's clip writer
// and by the network recorder that builds clips itself: the measuring
// pass's size records, the storage laid out in a pre-allocated file behind
// the player program, the player's bytes, the size checks of the writing
// pass, the text-in records of a transaction, and the closing of a clip.
//
// A clip is written in two passes over one range. The measuring pass runs a
// recording writer without a storage set, which only adds up sizes; the
// writing pass writes the same items into the file made at the measured
// size, each item counted again so that it can never outgrow its part.
#pragma once

#include <cstdint>

#include "orno/bank_pool.h"
#include "orno/clip_copy_storage.h"
#include "orno/clip_sizes.h"
#include "orno/recording_writer.h"
#include "orno/records.h"
#include "orno/storage_set.h"
#include "searchcore/Transaction.h"

namespace clipbuild {

// The player program's part is rounded to whole megabytes; the clip data
// part starts at one.
inline constexpr std::uint32_t kPlayerUnit = 1048576;
// Longest text of one text-in event (with its NUL).
inline constexpr std::uint32_t kEventText = 1024;

// Starts a measuring pass: `sizes` from the preset with the player's size,
// capped at `limit` bytes; the writer measures into them with `header`.
// False when the writer cannot open its section.
bool BeginMeasuring(Orno::RecordingWriter& writer, Orno::ClipHeader& header, Orno::ClipCopyFileSizes& sizes,
                    std::uint32_t playerSize, std::uint64_t limit);

// Ends the measuring pass: `measured` takes what the writer counted (the
// pending clips are counted when the section closes), `written` is reset for
// the writing pass. The file's total size is returned.
std::uint64_t EndMeasuring(Orno::RecordingWriter& writer, Orno::ClipCopyFileSizes& measured,
                           Orno::ClipCopyFileSizes& written, std::uint32_t playerSize);

// The storage info of a clip: its magic, format 0xFE, `version` (111 for
// the recorder's Tamsa data, else 110), kind 3.
Orno::StorageInfo ClipStorageInfo(std::uint16_t version);

// Lays the storage out in the pre-allocated file `fileName` (at most 127
// characters are taken): the disk opened for writing, the five banks and
// their records, the password and `storage.clipHeader` as they stand, the
// storage joined to `set` and the writer's section opened on it. False at
// the first step that fails; the caller undoes what was done with CloseClip.
bool CreateClipStorage(Orno::FjordDisk& disk, Orno::ClipCopyStorage& storage, Orno::StorageSet& set,
                       Orno::RecordingWriter& writer, const char* fileName, const Orno::ClipCopyFileSizes& sizes,
                       std::uint16_t version);

// Copies the player program at `playerPath` into the clip's executable
// part. False when either cannot be opened or a write fails.
bool CopyPlayer(Orno::ClipCopyStorage& storage, const char* playerPath);

// Counts a frame record of `storedSize` bytes into `written`; false when it
// does not fit or the frame parts outgrow what the measuring pass found.
bool CountFrame(Orno::ClipCopyFileSizes& written, const Orno::ClipCopyFileSizes& measured, std::uint64_t storedSize);

// Writes the events of transaction `t` as text-in records on `channel`,
// carrying `cameraMask`. With `ownTimes` every event takes the
// transaction's time, else its own. Keys rise strictly within the
// transaction. In the writing pass (`written` not null) each record is
// counted first and refused when its parts outgrow `measured`.
bool WriteTextInRecords(Orno::RecordingWriter& writer, Transaction& t, bool ownTimes, int channel,
                        std::uint32_t cameraMask, Orno::ClipCopyFileSizes* written,
                        const Orno::ClipCopyFileSizes& measured);

// Ends the writer's session and lets the storage, its set and the disk go,
// whatever step the clip had reached.
void CloseClip(Orno::RecordingWriter& writer, Orno::StorageSet& set, Orno::ClipCopyStorage& storage,
               Orno::FjordDisk* disk);

}  // namespace clipbuild
