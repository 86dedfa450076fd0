// Bank store writer: makes a recorder disk store ("X:\KTBANK"), the bank
// files of backup media from it, and a restored backup store ("X:\KUBANK")
// from those bank files, all in the layouts of store_layout.h and the frame
// format of searchcore/IInxData.h, through the platform's files. The
// recording maker and the tests use it; the program never writes stores.
//
// Frames are appended in time order; a bank is closed and the next begun
// when its index or data file would overflow. Files are laid out to their
// full sizes (unwritten space stays a hole on the host file system).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "searchcore/IInxData.h"
#include "searchcore/store/bank_store.h"

namespace searchcore::store {

class StoreWriter {
 public:
  StoreWriter();
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  // Creates (or empties) the store folder `folder` ("D:\KTBANK"). The
  // titles go into "sysinfo" and every bank's titles block.
  bool Create(const std::string& folder, const StoreTitles& titles, int cameraCount);
  // Appends one frame: `fields` give camera, kind, marks, size code and
  // event marks (the payload size is set here), `time`/`ticks` its time.
  // The payload is the complete frame payload (a picture starts with its
  // picture head, see MakePictureHead). False when the payload is larger
  // than kFrameMaxPayloadSize, a time goes back, or a write fails.
  bool Append(IInxFrameFields fields, std::int32_t time, std::uint8_t ticks, const std::uint8_t* payload,
              std::size_t size);
  // Writes the open bank's index and records, "diskinfo" and closes.
  bool Finish();

  std::uint32_t bankCount() const;
  const std::string& folder() const { return folder_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string folder_;
};

// The 4-byte picture head that starts a picture payload.
void MakePictureHead(int width, int height, std::uint8_t head[4]);

// Writes every bank of the finished store `storeFolder` as a bank file of
// backup media on drive `drive`, in the host folder of `site`; the written
// paths (in bank order) go into `paths`.
bool WriteBackupBankFiles(const std::string& storeFolder, char drive, const std::string& site,
                          std::vector<std::string>* paths);
// Restores bank files into the store folder `folder` ("E:\KUBANK") as a
// recorder's restore does: "sysinfo" from the first bank file's system
// record, "diskinfo" with the banks' records in the given order, and each
// bank's index and data areas as NNNNN.iix / NNNNN.idt.
bool RestoreBankFiles(const std::vector<std::string>& paths, const std::string& folder);

}  // namespace searchcore::store
