#include "program_base/RecordIni.h"

#include <cstring>
#include <string>

#include "searchcore/IOEMVersion.h"
#include "searchcore/IRegistry.h"
#include "win32/profile.h"

namespace {

constexpr LONG kInstallFolderOem = 1006;
// The folder text is read into a buffer of this many characters.
constexpr int kFolderBuffer = 255;

// The install folder of the OEM 1006 edition; false when the value is
// missing or fills the whole buffer (a longer folder would be cut into
// another path).
bool InstallFolder(std::string& folder) {
  IRegistry registry(kInstallFolderOem, false);
  if (!registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true)) return false;
  // One byte more than the folder may hold, so that a cut text shows.
  char buf[kFolderBuffer + 2] = {};
  const bool read = registry.Query("InstallPath", buf, sizeof buf);
  registry.Close();
  if (!read) return false;
  const size_t len = std::strlen(buf);
  if (len == 0 || len >= static_cast<size_t>(kFolderBuffer)) return false;
  folder = buf;
  return true;
}

}  // namespace

UINT GetRecordIniInt(const char* section, const char* key, int defaultValue, const char* fullPath,
                     const char* fileName) {
  IOEMVersion version;
  if (version.LoadVersion() && version.m_nOEMCode == kInstallFolderOem && version.m_bOEMFlag == 0) {
    std::string folder;
    if (!InstallFolder(folder)) return static_cast<UINT>(defaultValue);
    const std::string file = folder + (fileName ? fileName : "");
    return GetPrivateProfileIntA(section, key, defaultValue, file.c_str());
  }
  return GetPrivateProfileIntA(section, key, defaultValue, fullPath);
}
