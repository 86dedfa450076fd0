// Device set-up: device sets made from the machine map's [devices] section
// (format in win32/setupapi.h and README.md).
#include "win32/setupapi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "le_fields.h"
#include "paths_internal.h"
#include "win32/files.h"
#include "win32/registry.h"

namespace vistrel::win32 {
namespace {

struct Device {
  GUID cls;
  std::string description;
  DWORD removalPolicy;
};

struct DeviceSet {
  std::vector<Device> devices;
};

std::mutex& setsLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::set<DeviceSet*>& sets() {
  static auto* s = new std::set<DeviceSet*>;
  return *s;
}

bool sameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void addDisks(const detail::MachineMap& map, std::vector<Device>& out) {
  int count = map.disks.empty() ? 0 : map.disks.rbegin()->first + 1;
  std::vector<DWORD> fallback;  // policy of an unlisted disk, by number
  for (int i = 0; i < 26; ++i) {
    DriveInfo info;
    if (!detail::describeDrive(map, static_cast<char>('A' + i), info) || info.deviceNumber < 0) continue;
    if (info.type != DRIVE_FIXED && info.type != DRIVE_REMOVABLE) continue;
    if (static_cast<int>(fallback.size()) <= info.deviceNumber) fallback.resize(info.deviceNumber + 1, 1);
    fallback[info.deviceNumber] = info.type == DRIVE_REMOVABLE ? 3 : 1;
    count = std::max(count, info.deviceNumber + 1);
  }
  for (int n = 0; n < count; ++n) {
    Device d{GUID_DEVCLASS_DISKDRIVE, "Disk drive", n < static_cast<int>(fallback.size()) ? fallback[n] : 1};
    if (auto it = map.disks.find(n); it != map.disks.end()) {
      d.removalPolicy = it->second.removalPolicy;
      if (!it->second.description.empty()) d.description = it->second.description;
    }
    out.push_back(std::move(d));
  }
}

void addListed(const GUID& cls, const std::map<int, std::string>& listed, std::vector<Device>& out) {
  for (const auto& [n, description] : listed) out.push_back(Device{cls, description, 1});
}

DeviceSet* findSet(HDEVINFO h) {
  auto* s = static_cast<DeviceSet*>(h);
  std::lock_guard g(setsLock());
  return sets().count(s) ? s : nullptr;
}

// The device a record names, or null (ERROR_INVALID_PARAMETER set).
const Device* deviceOf(HDEVINFO h, const SP_DEVINFO_DATA* data) {
  DeviceSet* s = findSet(h);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA) || data->Reserved >= s->devices.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &s->devices[data->Reserved];
}

}  // namespace
}  // namespace vistrel::win32

namespace w = vistrel::win32;

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR, HWND, DWORD flags) {
  const bool all = (flags & DIGCF_ALLCLASSES) != 0;
  if (!classGuid && !all) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto* set = new w::DeviceSet;
  if (!(flags & DIGCF_DEVICEINTERFACE)) {
    auto map = w::detail::machineMap();
    auto wants = [&](const GUID& cls) { return all || w::sameGuid(*classGuid, cls); };
    if (wants(GUID_DEVCLASS_MEDIA)) w::addListed(GUID_DEVCLASS_MEDIA, map->media, set->devices);
    if (wants(GUID_DEVCLASS_DISPLAY)) w::addListed(GUID_DEVCLASS_DISPLAY, map->display, set->devices);
    if (wants(GUID_DEVCLASS_DISKDRIVE)) w::addDisks(*map, set->devices);
  }
  std::lock_guard g(w::setsLock());
  w::sets().insert(set);
  return set;
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO h, DWORD index, PSP_DEVINFO_DATA data) {
  w::DeviceSet* s = w::findSet(h);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  if (index >= s->devices.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  data->ClassGuid = s->devices[index].cls;
  data->DevInst = index + 1;
  data->Reserved = index;
  return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO h, PSP_DEVINFO_DATA data, DWORD property, PDWORD regType,
                                       PBYTE buffer, DWORD size, PDWORD required) {
  const w::Device* d = w::deviceOf(h, data);
  if (!d) return FALSE;
  std::vector<BYTE> value;
  DWORD type = 0;
  if (property == SPDRP_DEVICEDESC) {
    type = REG_SZ;
    value.assign(d->description.begin(), d->description.end());
    value.push_back(0);
  } else if (property == SPDRP_REMOVAL_POLICY) {
    type = REG_DWORD;
    value.resize(4);
    le_put32(value.data(), d->removalPolicy);
  } else {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (required) *required = static_cast<DWORD>(value.size());
  if (regType) *regType = type;
  if (!buffer || size < value.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, value.data(), value.size());
  return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO h) {
  auto* s = static_cast<w::DeviceSet*>(h);
  {
    std::lock_guard g(w::setsLock());
    if (!w::sets().erase(s)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  delete s;
  return TRUE;
}
