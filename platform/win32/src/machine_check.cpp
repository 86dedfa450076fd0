// The check a program makes before it starts on the machine: an unusable home
// must end the program with a clear message, not with every later file and
// registry access failing one by one.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "win32/machine.h"

namespace vistrel::win32 {

bool homeUsable(std::string& why) {
  const std::string home = homeDir();  // made here when it is missing
  struct stat st {};
  if (::stat(home.c_str(), &st) != 0) {
    why = "the machine home " + home + " cannot be made: " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = "the machine home " + home + " is not a folder";
    return false;
  }
  if (::access(home.c_str(), R_OK | W_OK | X_OK) != 0) {
    why = "the machine home " + home + " cannot be written: " + std::strerror(errno);
    return false;
  }
  return true;
}

bool installedBackupDrive(std::string& letter, std::string& why) {
  letter.clear();
  const char* set = std::getenv("VISTREL_BACKUP_DRIVE");
  if (!set || !*set) return true;
  const std::string value(set);
  const bool sound = std::isalpha(static_cast<unsigned char>(value[0])) &&
                     (value.size() == 1 || (value.size() == 2 && value[1] == ':'));
  if (!sound) {
    why = "VISTREL_BACKUP_DRIVE \"" + value + "\" is not a drive letter (such as F)";
    return false;
  }
  letter.assign(1, static_cast<char>(std::toupper(static_cast<unsigned char>(value[0]))));
  return true;
}

}  // namespace vistrel::win32
