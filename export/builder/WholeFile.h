// Files written for a user appear under their final names only when whole.
// A writer writes beside the final name, under TempName, and moves the file
// to its final name with Commit once the last byte is on the medium; a run
// that is cut off (a kill, a full disk, a removed medium) leaves at most the
// temporary file, which Discard removes at once and RemoveLeftovers removes
// at the next run.
#pragma once

#include <string>

namespace wholefile {

// The ending of every temporary name.
inline constexpr const char kTempEnding[] = ".~tmp";

// The name `finalName` is written under until it is whole: the same folder
// and name with kTempEnding added.
std::string TempName(const char* finalName);
bool IsTempName(const char* name);

// Moves the whole file `tempName` to `finalName`, replacing an earlier file
// of that name, through to the medium. On failure the temporary file is
// removed and the final name keeps what it held; the error is the move's.
bool Commit(const char* tempName, const char* finalName);

// Removes the temporary file of a run that did not finish.
void Discard(const char* tempName);

// Removes what killed runs left in the folder of `pathInFolder` (a file's
// path, or a folder's with a trailing backslash): every file whose name
// ends in kTempEnding and that is not held open by a writer.
void RemoveLeftovers(const char* pathInFolder);

}  // namespace wholefile
