// Temporary files of writers that were killed (internal to platform/win32).
// A writer that writes beside its file under a temporary name and renames
// it when whole puts its process number in that name; the next write to the
// same place removes what writers that have ended left there, and never a
// file a running process may still be writing.
#pragma once

#include <string>
#include <string_view>

namespace vistrel::win32::detail {

// The start of this process's temporary names: `stem`, the process number
// and '-'.
std::string ownTempPrefix(std::string_view stem);

// Removes the files of host folder `folder` named `stem`, a process number,
// '-' and anything, whose process has ended.
void removeEndedWritersTemps(const std::string& folder, std::string_view stem);

}  // namespace vistrel::win32::detail
