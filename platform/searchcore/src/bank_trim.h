// Deleting old recordings from a recorder store ("X:\KTBANK"): the banks
// whose every frame is older than a time are taken out of "diskinfo" (their
// slot emptied) and their index and data files removed. A bank that still
// holds a frame at or after the time stays whole: recordings go bank by
// bank, as the recorder itself frees them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace searchcore {

// True when the store was changed or had nothing older; false when
// "diskinfo" cannot be read or written (nothing is changed then).
bool DeleteBanksBefore(const std::string& storeFolder, std::int32_t time);

// Replaces the store file `path` with `data` in one step, through to the
// medium: written beside it as `path` + ".new", flushed, renamed over it and
// its folder flushed, so a cut-off run or a power cut leaves the old file or
// the new one. False when that fails; the old file stays.
bool ReplaceStoreFile(const std::string& path, const std::vector<std::uint8_t>& data);

}  // namespace searchcore
