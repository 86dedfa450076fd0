/*
 * Checks that the SetupAPI device calls list what a machine map describes, with a description and
 * a removal policy for each device of a setup class. The map is an ini text in the test's home
 * folder, so a test makes its TempHome first, writes the map through writeMap, and lists devices
 * only after that. devicesOf walks a class from opening the set to destroying it and hands back
 * plain values. Tests compare those by position, which for disks is the device number.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_home.h"
#include "win32/machine.h"
#include "windows.h"

namespace setupapi_test {

namespace {

struct Listed {
  std::string description;
  // The raw CM_REMOVAL_POLICY number: 1 expects no removal, 2 an orderly one, 3 a surprise one.
  DWORD policy;
};

// Every device of a class as the program walks them, with both properties.
std::vector<Listed> devicesOf(const GUID& cls) {
  std::vector<Listed> out;
  HDEVINFO set = SetupDiGetClassDevsA(&cls, nullptr, nullptr, DIGCF_PRESENT);
  EXPECT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVINFO_DATA data{};
  // Enumeration refuses a structure whose size is not filled in, as CallsRefuseBadArguments shows.
  data.cbSize = sizeof data;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) {
    char text[1024] = {};
    DWORD type = 0, policy = 0;
    EXPECT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_DEVICEDESC, &type, reinterpret_cast<PBYTE>(text),
                                                  sizeof text, nullptr));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_REMOVAL_POLICY, &type,
                                                  reinterpret_cast<PBYTE>(&policy), sizeof policy, nullptr));
    EXPECT_EQ(type, REG_DWORD);
    out.push_back(Listed{text, policy});
  }
  // The loop stops on any failure, so the last error must show that it was the plain end of the
  // list. It is read before the destroy call, which could change it.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  return out;
}

void writeMap(const vistrel::test::TempHome& home, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // the machine is reset.
  std::ofstream(home.path() + "/machine.ini") << text;
  vistrel::win32::resetMachine();
}

TEST(DeviceSetup, ClassesListTheMachineMapsDevices) {
  vistrel::test::TempHome home;
  writeMap(home,
           "[drives]\nD = disk_d, fixed\nE = stick, removable\nF = cd, cdrom\n"
           "[devices]\nmedia1 = Plurio 4ch Capture\nmedia0 = USB Audio Device\ndisplay0 = ATI Radeon HD 5400 Series\n"
           "disk1 = orderly, Kingston DataTraveler\ndisk4 = surprise\ndisk3 = sideways\nmediaX = ignored\n");
  const auto media = devicesOf(GUID_DEVCLASS_MEDIA);
  ASSERT_EQ(media.size(), 2u);
  // media1 stands before media0 in the map, so the order comes from the number in the key, not
  // from the line.
  EXPECT_EQ(media[0].description, "USB Audio Device");
  EXPECT_EQ(media[1].description, "Plurio 4ch Capture");
  EXPECT_EQ(media[1].policy, CM_REMOVAL_POLICY_EXPECT_NO_REMOVAL);
  const auto display = devicesOf(GUID_DEVCLASS_DISPLAY);
  ASSERT_EQ(display.size(), 1u);
  EXPECT_EQ(display[0].description, "ATI Radeon HD 5400 Series");
  // Disks by device number: C: 0, D: 1 (listed), E: 2 (a removable drive),
  // Z: 3 (its listing names no policy), 4 listed alone.
  const auto disks = devicesOf(GUID_DEVCLASS_DISKDRIVE);
  ASSERT_EQ(disks.size(), 5u);
  // Drives C, D, E and Z plus the lone disk4 make five; the cdrom F takes no number. C falls back
  // to 1, and so does "sideways".
  const DWORD policies[] = {1, 2, 3, 1, 3};
  for (std::size_t i = 0; i < disks.size(); ++i) EXPECT_EQ(disks[i].policy, policies[i]) << i;
  EXPECT_EQ(disks[1].description, "Kingston DataTraveler");
  EXPECT_EQ(disks[0].description, "Disk drive");
  const GUID keyboards = {0x4d36e96b, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
  // A class without devices is an empty list, not an error: devicesOf still expects a valid set.
  EXPECT_TRUE(devicesOf(keyboards).empty());
}

// The drive's device number as its volume reports it names its disk.
TEST(DeviceSetup, VolumeDeviceNumberFindsItsDisk) {
  vistrel::test::TempHome home;
  // C is disk 0, E is 1 and G is 2, so the disk2 line applies to G. A fixed drive without a
  // listing would report 1.
  writeMap(home, "[drives]\nE = stick, removable\nG = usb, fixed\n[devices]\ndisk2 = surprise\n");
  std::filesystem::create_directories(home.path() + "/usb");
  HANDLE volume = CreateFileA("\\\\.\\G:", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(volume, INVALID_HANDLE_VALUE);
  STORAGE_DEVICE_NUMBER number{};
  DWORD got = 0;
  ASSERT_TRUE(DeviceIoControl(volume, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number, &got,
                              nullptr));
  CloseHandle(volume);
  const auto disks = devicesOf(GUID_DEVCLASS_DISKDRIVE);
  ASSERT_LT(number.DeviceNumber, disks.size());
  EXPECT_EQ(disks[number.DeviceNumber].policy, CM_REMOVAL_POLICY_EXPECT_SURPRISE_REMOVAL);
}

TEST(DeviceSetup, CallsRefuseBadArguments) {
  vistrel::test::TempHome home;
  writeMap(home, "[devices]\nmedia0 = Plurio\n");
  EXPECT_EQ(SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
  HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVCLASS_MEDIA, nullptr, nullptr, DIGCF_PRESENT);
  SP_DEVINFO_DATA data{};
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &data));  // cbSize not set
  EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
  data.cbSize = sizeof data;
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &data));
  // Too small a buffer tells the size wanted and leaves the buffer alone.
  char small[4] = {'x', 'x', 'x', 'x'};
  DWORD required = 0;
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_DEVICEDESC, nullptr, reinterpret_cast<PBYTE>(small),
                                                 sizeof small, &required));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // "Plurio" is six characters, and the closing zero makes seven.
  EXPECT_EQ(required, 7u);
  EXPECT_EQ(small[0], 'x');
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_FRIENDLYNAME, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  // The first destroy ended the set, so its handle is refused from here on.
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace

}  // namespace setupapi_test
