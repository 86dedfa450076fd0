// The emulated machine's home: VISTREL_HOME (default ~/.vistrel) holds the
// registry store, drive C:, the machine map and the desktop bus folder.
#pragma once

#include <functional>
#include <string>

namespace vistrel::win32 {

// The home folder, created on first use. Read from VISTREL_HOME each time the
// machine is reset, so a test can point it at a temporary folder.
std::string homeDir();

// Whether the home folder can hold the machine: it exists (or could be made),
// is a folder, and can be written. False with a sentence saying why.
bool homeUsable(std::string& why);

// The backup drive a fresh home is installed with (VISTREL_BACKUP_DRIVE: one
// drive letter, a colon may follow): `letter` is it upper-cased, empty when
// the variable is unset or empty. False with a sentence saying why when it
// is set to anything else; the home is then installed without one.
bool installedBackupDrive(std::string& letter, std::string& why);

// Forgets every cached view of the machine (home folder, machine map, open
// registry store, ...). Tests call it after changing VISTREL_HOME or the
// VISTREL_* overrides. Each layer registers what it caches.
void resetMachine();
void onMachineReset(std::function<void()> forget);

}  // namespace vistrel::win32
