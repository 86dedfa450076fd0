// Where the program keeps what it writes for the machine's users.
#pragma once

#include <afx.h>

// The full path of a file the program keeps for the machine's users (the
// settings "Vistrel.ssc", the bookmarks "Vistrel.bmk"): in the folder
// "Vistrel" of the machine's program-data folder, made when missing, so it
// does not depend on the folder the program was started from; in the
// current directory when the machine has no such folder.
CString DataFilePath(const char* name);
