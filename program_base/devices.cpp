/*
 * Walks the present devices of a set-up class until one description contains the wanted text, and
 * uses that walk to look for the capture card.
 */
#include "program_base/devices.h"

#include <cstring>

bool FindMediaDevice(const GUID* deviceClass, const char* text) {
  HDEVINFO devices = SetupDiGetClassDevsA(deviceClass, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return false;
  char description[1024];
  std::memset(description, 0, sizeof description);
  bool found = false;
  SP_DEVINFO_DATA device{};
  // The enumeration call fails unless the structure's size is filled in first.
  device.cbSize = sizeof device;
  for (DWORD index = 0; !found && SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    // A device whose description cannot be read is passed over.
    if (!SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_DEVICEDESC, nullptr,
                                           reinterpret_cast<PBYTE>(description), sizeof description, nullptr))
      continue;
    // Forces an end to the text, so strstr cannot run past the buffer.
    description[sizeof description - 1] = '\0';
    found = std::strstr(description, text) != nullptr;
  }
  SetupDiDestroyDeviceInfoList(devices);
  return found;
}

bool IsCaptureCardPresent() { return FindMediaDevice(&GUID_DEVCLASS_MEDIA, "Plurio"); }
