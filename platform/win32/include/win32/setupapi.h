// Device set-up: the present devices of a device class and their registry
// properties, as the program asks for its capture card, display adapter and
// disks.
//
// Choices made where the platform leaves room:
// - The devices come from the machine map's [devices] section (see
//   README.md): media and display devices by description, disks by device
//   number with a removal policy. Every listed device is present.
// - The disk-drive class lists one disk for every device number from 0 to
//   the highest one that a listed disk or a fixed or removable drive of the
//   map has, in number order, so a disk's position in the list is its device
//   number. A disk that is not listed is a "Disk drive" whose removal policy
//   is surprise removal for a removable drive and no removal otherwise.
// - Other classes, and device interfaces (DIGCF_DEVICEINTERFACE), have no
//   devices: the set is empty.
// - SPDRP_REMOVAL_POLICY of a media or display device is no removal.
// - Descriptions are UTF-8 text, like every text of the layer.
#pragma once

#include "win32/errors.h"
#include "win32/types.h"

using HDEVINFO = PVOID;

struct SP_DEVINFO_DATA {
  DWORD cbSize;  // sizeof(SP_DEVINFO_DATA), set by the caller
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

constexpr DWORD DIGCF_DEFAULT = 0x00000001;
constexpr DWORD DIGCF_PRESENT = 0x00000002;
constexpr DWORD DIGCF_ALLCLASSES = 0x00000004;
constexpr DWORD DIGCF_PROFILE = 0x00000008;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010;

constexpr DWORD SPDRP_DEVICEDESC = 0x00000000;
constexpr DWORD SPDRP_HARDWAREID = 0x00000001;
constexpr DWORD SPDRP_FRIENDLYNAME = 0x0000000C;
constexpr DWORD SPDRP_REMOVAL_POLICY = 0x0000001F;

constexpr DWORD CM_REMOVAL_POLICY_EXPECT_NO_REMOVAL = 1;
constexpr DWORD CM_REMOVAL_POLICY_EXPECT_ORDERLY_REMOVAL = 2;
constexpr DWORD CM_REMOVAL_POLICY_EXPECT_SURPRISE_REMOVAL = 3;

constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;

using PBYTE = BYTE*;

// Device set-up classes.
constexpr GUID GUID_DEVCLASS_DISKDRIVE = {0x4d36e967, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
constexpr GUID GUID_DEVCLASS_DISPLAY = {0x4d36e968, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
constexpr GUID GUID_DEVCLASS_MEDIA = {0x4d36e96c, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// The devices of `classGuid` (all classes with DIGCF_ALLCLASSES); the
// enumerator and window are not used. INVALID_HANDLE_VALUE with
// ERROR_INVALID_PARAMETER when no class is given without DIGCF_ALLCLASSES.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR enumerator, HWND parent, DWORD flags);
#define SetupDiGetClassDevs SetupDiGetClassDevsA
// Device `index` of the set; FALSE with ERROR_NO_MORE_ITEMS past the last
// one, ERROR_INVALID_USER_BUFFER when data->cbSize is not the record's size.
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA data);
// SPDRP_DEVICEDESC (REG_SZ) or SPDRP_REMOVAL_POLICY (REG_DWORD). FALSE with
// ERROR_INSUFFICIENT_BUFFER (and the size needed in *required) when the
// buffer is too small, ERROR_INVALID_DATA for a property the device lacks.
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, PSP_DEVINFO_DATA data, DWORD property, PDWORD regType,
                                       PBYTE buffer, DWORD size, PDWORD required);
#define SetupDiGetDeviceRegistryProperty SetupDiGetDeviceRegistryPropertyA
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);
