// The machine map: drive letters, types, free space, volumes, physical drives
// and serial port names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "files_support.h"

namespace files_drives_test {

namespace w = vistrel::win32;
using namespace files_test;

namespace {

// The empty file is written first because resize_file needs an existing one. Growing it adds zero
// bytes, which take no disk space where the file system supports sparse files.
void makeImage(const std::string& path, ULONGLONG size) {
  writeHostFile(path, "");
  std::filesystem::resize_file(path, size);
}

// A machine with one drive of each kind.
class FilesDrives : public testing::Test {
 protected:
  // Creates the folders behind the map except missing_folder, so that G: is a known drive without
  // media. The entries also vary in form: "f:" is in lower case with a colon, and I: comes from
  // the environment instead of the file.
  void SetUp() override {
    std::filesystem::create_directories(home.path() + "/media");
    std::filesystem::create_directories(home.path() + "/net");
    std::filesystem::create_directories(home.path() + "/ram");
    std::filesystem::create_directories(home.path() + "/disk2");
    makeImage(home.path() + "/disc.iso", 2048 * 1000);
    writeMachineIni(home,
                    "; test machine\n"
                    "[Drives]\n"
                    "E = media, removable, free=1000000, label=BACKUP\n"
                    "f: = disc.iso, cdrom\n"
                    "G = missing_folder, removable\n"
                    "H = net, remote\n"
                    "J = disk2, fixed, size=5000000\n"
                    "K = disk2, floppy\n");
    env.set("VISTREL_DRIVE_I", home.path() + "/ram, ramdisk");
    // An empty value means the drive does not exist.
    env.set("VISTREL_DRIVE_Z", "");
  }
  vistrel::test::TempHome home;
  ScopedEnv env;
};

}  // namespace

TEST_F(FilesDrives, LettersAndTypesFollowTheMap) {
  // Bit 0 stands for A:, so C: is bit 2 and K: is bit 10. G: is listed although its folder is
  // missing.
  const DWORD expected = (1u << 2) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 8) | (1u << 9) |
                         (1u << 10);  // C E F G H I J K, no Z
  EXPECT_EQ(GetLogicalDrives(), expected);
  char buf[64];
  DWORD n = GetLogicalDriveStringsA(sizeof buf, buf);
  // The length is given because the text contains NUL characters: eight drives of four characters
  // each, "C:\" and its NUL, make 32.
  const std::string all("C:\\\0E:\\\0F:\\\0G:\\\0H:\\\0I:\\\0J:\\\0K:\\\0", 32);
  ASSERT_EQ(n, all.size());
  EXPECT_EQ(std::string(buf, n), all);
  // The closing NUL of the list is written but not counted in the result.
  EXPECT_EQ(buf[n], '\0');
  // A buffer of 10 is too small, so the call returns the size it needs, with the closing NUL
  // counted: 33.
  EXPECT_EQ(GetLogicalDriveStringsA(10, buf), all.size() + 1);

  // A root may lack its backslash and be in either case, but a folder below it is not a root. A
  // floppy is reported as unknown, and a null root stands for the current drive, here C:.
  struct Case {
    const char* root;
    UINT type;
  } cases[] = {
      {"C:\\", DRIVE_FIXED},      {"E:", DRIVE_REMOVABLE},   {"e:\\", DRIVE_REMOVABLE}, {"F:\\", DRIVE_CDROM},
      {"G:", DRIVE_REMOVABLE},    {"H:\\", DRIVE_REMOTE},    {"I:\\", DRIVE_RAMDISK},   {"K:", DRIVE_UNKNOWN},
      {"Z:\\", DRIVE_NO_ROOT_DIR}, {"E:\\sub", DRIVE_NO_ROOT_DIR}, {nullptr, DRIVE_FIXED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root ? c.root : "(null)");
    EXPECT_EQ(GetDriveTypeA(c.root), c.type);
  }

  w::DriveInfo info;
  ASSERT_TRUE(w::driveInfo('e', info));
  // Disks and CD-ROMs are numbered separately from 0, so E: is 1 after C:, while F: is 0 as the
  // first CD-ROM.
  EXPECT_EQ(info.deviceNumber, 1);  // after C:
  EXPECT_TRUE(info.ready);
  EXPECT_FALSE(info.image);
  ASSERT_TRUE(w::driveInfo('F', info));
  EXPECT_TRUE(info.image);
  EXPECT_EQ(info.deviceNumber, 0);  // first CD-ROM
  ASSERT_TRUE(w::driveInfo('G', info));
  // The entry is found, so driveInfo succeeds, but without its folder the drive is not ready. For
  // Z: the call itself fails.
  EXPECT_FALSE(info.ready);
  EXPECT_FALSE(w::driveInfo('Z', info));
}

TEST_F(FilesDrives, FreeSpaceFollowsTheMapAndTheFileSystem) {
  ULARGE_INTEGER avail{}, total{}, totalFree{};
  ASSERT_TRUE(GetDiskFreeSpaceExA("E:\\", &avail, &total, &totalFree));
  EXPECT_EQ(avail.QuadPart, 1000000u);
  EXPECT_EQ(totalFree.QuadPart, 1000000u);
  EXPECT_GE(total.QuadPart, 1000000u);
  DWORD spc = 0, bps = 0, freeClusters = 0, clusters = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA("E:\\", &spc, &bps, &freeClusters, &clusters));
  // Free space is counted in whole clusters, rounded down. With clusters of 4096 bytes, 1000000
  // bytes would be 244.
  EXPECT_EQ(static_cast<ULONGLONG>(freeClusters), 1000000u / (spc * bps));

  ASSERT_TRUE(GetDiskFreeSpaceExA("J:\\", &avail, &total, nullptr));
  // The size= entry sets the total, and the free space must not exceed it even if the host has
  // more.
  EXPECT_EQ(total.QuadPart, 5000000u);
  EXPECT_LE(avail.QuadPart, 5000000u);

  // Drive C: is the file system holding the home; any path on it will do.
  std::filesystem::create_directories(driveC(home) + "/Temp");
  // The folder was created as Temp and is asked for as temp, so the lookup has to ignore case.
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\temp\\", &avail, &total, &totalFree));
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(driveC(home).c_str(), &vfs), 0);
  EXPECT_EQ(total.QuadPart, static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize);
  const double hostFree = static_cast<double>(vfs.f_bavail) * vfs.f_frsize;
  // Other programs can write to the same file system between the two calls, so the values may
  // differ by up to 256 MiB.
  EXPECT_NEAR(static_cast<double>(avail.QuadPart), hostFree, 256.0 * 1024 * 1024);
  EXPECT_GE(totalFree.QuadPart, avail.QuadPart);

  // The image of a CD-ROM drive: its size, nothing free.
  ASSERT_TRUE(GetDiskFreeSpaceExA("F:\\", &avail, &total, &totalFree));
  EXPECT_EQ(total.QuadPart, 2048u * 1000);
  EXPECT_EQ(avail.QuadPart, 0u);

  // Three failures with three codes: G: is mapped but has no media, Q: is not mapped, and on C:
  // the folder does not exist.
  EXPECT_FALSE(GetDiskFreeSpaceExA("G:\\", &avail, &total, &totalFree));
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  EXPECT_FALSE(GetDiskFreeSpaceExA("Q:\\", &avail, &total, &totalFree));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(GetDiskFreeSpaceExA("C:\\nothere\\", &avail, &total, &totalFree));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesDrives, EnvironmentReplacesOneEntry) {
  // The variable replaces the whole entry of E:, so its folder, type and label change together and
  // nothing of the media line remains.
  env.set("VISTREL_DRIVE_E", home.path() + "/net, cdrom, label=OVERRIDE");
  EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_CDROM);
  char label[32];
  ASSERT_TRUE(GetVolumeInformationA("E:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_STREQ(label, "OVERRIDE");
  EXPECT_EQ(GetDriveTypeA("H:\\"), DRIVE_REMOTE);  // the others stay
  env.set("VISTREL_DRIVE_E", "");
  EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_NO_ROOT_DIR);
}

TEST_F(FilesDrives, DrivesWithoutAFileSystemAreNotReady) {
  // Two reasons for the same answer: G: has no folder behind it, and F: is an image whose files
  // cannot be reached by path.
  for (const char* path : {"G:\\x.txt", "F:\\x.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(openFile(path, GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
    EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  }
  // Media arrives: the drive becomes usable.
  std::filesystem::create_directories(home.path() + "/missing_folder");
  // The same open that failed above now works: readiness follows the folder on the host.
  HANDLE h = openFile("G:\\x.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST_F(FilesDrives, VolumeInformation) {
  char label[32], fs[16];
  DWORD serial = 0, maxLen = 0, flags = 0;
  ASSERT_TRUE(GetVolumeInformationA("E:\\", label, sizeof label, &serial, &maxLen, &flags, fs, sizeof fs));
  EXPECT_STREQ(label, "BACKUP");
  EXPECT_STREQ(fs, "NTFS");
  EXPECT_EQ(maxLen, 255u);
  EXPECT_TRUE(flags & FILE_CASE_PRESERVED_NAMES);
  ASSERT_TRUE(GetVolumeInformationA("F:", label, sizeof label, nullptr, nullptr, nullptr, fs, sizeof fs));
  EXPECT_STREQ(label, "");
  EXPECT_STREQ(fs, "CDFS");

  DWORD again = 0, other = 0;
  // The serial number must be the same after the map is reset, so that a program can recognise a
  // volume by it, and must differ between drives.
  w::resetMachine();
  ASSERT_TRUE(GetVolumeInformationA("E:\\", nullptr, 0, &again, nullptr, nullptr, nullptr, 0));
  ASSERT_TRUE(GetVolumeInformationA("C:\\", nullptr, 0, &other, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(again, serial);
  EXPECT_NE(other, serial);

  // "BACKUP" needs seven characters with its terminator, so 3 is too small.
  EXPECT_FALSE(GetVolumeInformationA("E:\\", label, 3, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_FALSE(GetVolumeInformationA("G:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  EXPECT_FALSE(GetVolumeInformationA("Q:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesDrives, VolumesReportTheirDeviceNumbers) {
  struct Case {
    const char* volume;
    bool answers;
    DEVICE_TYPE type;
    DWORD number;
  } cases[] = {
      {"\\\\.\\C:", true, FILE_DEVICE_DISK, 0},
      {"\\\\.\\e:", true, FILE_DEVICE_DISK, 1},
      {"\\\\.\\G:", true, FILE_DEVICE_DISK, 2},  // no media, still a device
      {"\\\\.\\F:", true, FILE_DEVICE_CD_ROM, 0},
      {"\\\\.\\H:", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    // Access 0 asks for a handle to query the device without reading it. That is why E: opens here
    // and is refused below with GENERIC_READ.
    HANDLE h = openFile(c.volume, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    STORAGE_DEVICE_NUMBER n{};
    DWORD returned = 0;
    BOOL ok = DeviceIoControl(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof n, &returned, nullptr);
    EXPECT_EQ(ok != FALSE, c.answers);
    if (ok) {
      EXPECT_EQ(returned, sizeof n);
      EXPECT_EQ(n.DeviceType, c.type);
      EXPECT_EQ(n.DeviceNumber, c.number);
    } else {
      // A remote drive opens but has no storage device behind it, so the request itself is not
      // supported.
      EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    }
    CloseHandle(h);
  }
  EXPECT_EQ(openFile("\\\\.\\Q:", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A folder drive has no raw bytes; an image drive gives its image.
  EXPECT_EQ(openFile("\\\\.\\E:", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE iso = openFile("\\\\.\\F:", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(iso, INVALID_HANDLE_VALUE);
  DISK_GEOMETRY g{};
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(iso, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof g, &returned, nullptr));
  // The four geometry values must multiply to the exact image size, 2048000 bytes.
  EXPECT_EQ(g.Cylinders.QuadPart * g.TracksPerCylinder * g.SectorsPerTrack * g.BytesPerSector, 2048 * 1000);
  CloseHandle(iso);
}

TEST(FilesDevices, PhysicalDrivesFromTheMap) {
  vistrel::test::TempHome home;
  ScopedEnv env;
  const std::string disk1 = home.path() + "/disk1.img";
  // 6 GiB is more than 32 bits can count, so a size or offset cut to 32 bits would show in the
  // checks below.
  makeImage(disk1, 6ull * 1024 * 1024 * 1024);  // sparse
  makeImage(home.path() + "/disk2.img", 1000);
  // Drive 1 comes from the environment with a full path, drive 2 from the file with a name
  // relative to the home.
  env.set("VISTREL_PHYSICALDRIVE1", disk1);
  writeMachineIni(home, "[physical]\nPHYSICALDRIVE2 = disk2.img\n");

  HANDLE h = openFile("\\\\.\\PHYSICALDRIVE1", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DISK_GEOMETRY g{};
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof g, &returned, nullptr));
  EXPECT_EQ(returned, sizeof g);
  EXPECT_EQ(static_cast<ULONGLONG>(g.Cylinders.QuadPart) * g.TracksPerCylinder * g.SectorsPerTrack * g.BytesPerSector,
            6ull * 1024 * 1024 * 1024);
  EXPECT_EQ(g.BytesPerSector, 512u);
  // Eight bytes cannot hold a DISK_GEOMETRY, and the call must fail instead of filling part of it.
  EXPECT_FALSE(DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, 8, &returned, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  STORAGE_DEVICE_NUMBER n{};
  ASSERT_TRUE(DeviceIoControl(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof n, &returned, nullptr));
  // The number is the one in the device name, not a position in the map.
  EXPECT_EQ(n.DeviceNumber, 1u);

  // A transfer at a 64-bit offset reaches the image.
  const ULONGLONG at = 5ull * 1024 * 1024 * 1024;
  // The offset is split in two: 5 GiB is 0x140000000, so the high part is 1 and the low part
  // 0x40000000. SetFilePointer returns the low part and writes the high part back.
  LONG high = static_cast<LONG>(at >> 32);
  EXPECT_EQ(SetFilePointer(h, static_cast<LONG>(at & 0xFFFFFFFF), &high, FILE_BEGIN), static_cast<DWORD>(at));
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(h, "SECTOR", 6, &done, nullptr));
  // Share modes hold for drives too.
  EXPECT_EQ(openFile("\\\\.\\PHYSICALDRIVE1", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(h);
  // Reads the image through the host after the handle is closed, which proves that the bytes
  // landed at the full offset and not at its low 32 bits.
  int fd = open(disk1.c_str(), O_RDONLY);
  char buf[6] = {};
  EXPECT_EQ(pread(fd, buf, 6, static_cast<off_t>(at)), 6);
  close(fd);
  EXPECT_EQ(std::string(buf, 6), "SECTOR");

  // Odd sizes keep an exact product.
  h = openFile("\\\\.\\PhysicalDrive2", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof g, &returned, nullptr));
  // 1000 is not a multiple of 512, so the usual sector size cannot give this product and the
  // geometry has to adapt.
  EXPECT_EQ(g.Cylinders.QuadPart * g.TracksPerCylinder * g.SectorsPerTrack * g.BytesPerSector, 1000);
  CloseHandle(h);

  // A device cannot be created, so a mode that might create it is refused even though drive 1
  // exists.
  EXPECT_EQ(openFile("\\\\.\\PHYSICALDRIVE1", GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(openFile("\\\\.\\PHYSICALDRIVE7", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FilesDevices, SerialPortNamesMapToDevices) {
  vistrel::test::TempHome home;
  ScopedEnv env;
  writeMachineIni(home, "[serial]\nCOM3 = /dev/ttyUSB0\nCOM4 =\n");
  std::string device;
  // Without an entry, COMn maps to /dev/ttyS with n - 1: COM1 is ttyS0 and COM32, the highest port
  // accepted, is ttyS31. This is a mapping of names, so the devices need not exist.
  ASSERT_TRUE(w::serialDevice(1, device));
  EXPECT_EQ(device, "/dev/ttyS0");
  ASSERT_TRUE(w::serialDevice(32, device));
  EXPECT_EQ(device, "/dev/ttyS31");
  ASSERT_TRUE(w::serialDevice(3, device));
  EXPECT_EQ(device, "/dev/ttyUSB0");
  // An empty entry takes the port away, and 33 is out of range.
  EXPECT_FALSE(w::serialDevice(4, device));
  EXPECT_FALSE(w::serialDevice(33, device));

  // A pseudo terminal stands in for the serial hardware: what is written to the port comes out at
  // the master side. O_NOCTTY keeps it from becoming the controlling terminal of the test.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  // The other side cannot be opened until it is unlocked, so this comes before COM3 is used.
  ASSERT_EQ(unlockpt(master), 0);
  // The environment wins over the /dev/ttyUSB0 entry in the file.
  env.set("VISTREL_COM3", ptsname(master));
  env.set("VISTREL_COM12", "");
  ASSERT_TRUE(w::serialDevice(3, device));
  EXPECT_EQ(device, ptsname(master));

  HANDLE port = openFile("COM3", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(port, "PTZ", 3, &done, nullptr));
  pollfd p{master, POLLIN, 0};
  // Waits at most two seconds, so a lost write fails the test here instead of blocking in read.
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  char buf[8] = {};
  EXPECT_EQ(read(master, buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "PTZ");
  // One handle at a time.
  EXPECT_EQ(openFile("\\\\.\\COM3", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  // A second open of a port is refused with access denied, not with the sharing violation that
  // drives give.
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(port);
  // Closing the first handle frees the port, and the device path form names the same port as plain
  // COM3.
  port = openFile("\\\\.\\COM3", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_NE(port, INVALID_HANDLE_VALUE);
  CloseHandle(port);
  close(master);

  // COM12 was given an empty value above, which removes its default device.
  EXPECT_EQ(openFile("\\\\.\\COM12", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace files_drives_test
