// The IP helper API's adapter list (GetAdaptersInfo) over the host's network
// interfaces.
//
// Choices made where the platform leaves room:
// - The list holds every interface that is not a loopback interface and has
//   a hardware address that is not all zero, in the system's interface index
//   order (so the first adapter is the first such interface).
// - AdapterName and Description are the interface's name; Type is
//   MIB_IF_TYPE_ETHERNET for Ethernet-like hardware, MIB_IF_TYPE_OTHER
//   otherwise; IpAddressList holds the interface's first IPv4 address and
//   mask ("0.0.0.0" when it has none); gateways, DHCP and WINS are empty.
// - The records are the host's natural layout (this is an in-memory list,
//   never stored): on this 64-bit build one record takes
//   sizeof(IP_ADAPTER_INFO) bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/system.h"
#include "win32/types.h"

constexpr DWORD ERROR_NO_DATA = 232;

constexpr UINT MAX_ADAPTER_NAME_LENGTH = 256;
constexpr UINT MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
constexpr UINT MAX_ADAPTER_ADDRESS_LENGTH = 8;

constexpr UINT MIB_IF_TYPE_OTHER = 1;
constexpr UINT MIB_IF_TYPE_ETHERNET = 6;

struct IP_ADDRESS_STRING {
  char String[16];
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

struct IP_ADDR_STRING {
  IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  DWORD Context;
};

struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  IP_ADDR_STRING* CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  BOOL HaveWins;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  std::int64_t LeaseObtained;
  std::int64_t LeaseExpires;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;
using PULONG = ULONG*;

// Fills `adapters` with the linked list of adapters. `size` in: the
// buffer's size in bytes; when the list does not fit (or `adapters` is
// null): ERROR_BUFFER_OVERFLOW and `size` := the size needed. No adapter:
// ERROR_NO_DATA. Null `size`: ERROR_INVALID_PARAMETER.
DWORD GetAdaptersInfo(PIP_ADAPTER_INFO adapters, PULONG size);

namespace vistrel::iphlpapi {

// One host interface as the list is built from it.
struct Interface {
  DWORD index = 0;
  std::string name;
  std::vector<BYTE> hardwareAddress;
  bool loopback = false;
  bool ethernet = false;
  std::string ipv4Address;  // dotted, empty when none
  std::string ipv4Mask;
};

// The host's interfaces in index order.
std::vector<Interface> hostInterfaces();

// Replaces the interface source (tests); an empty function restores the
// host's. Returns the previous source (empty for the host's).
using InterfaceSource = std::function<std::vector<Interface>()>;
InterfaceSource setInterfaceSource(InterfaceSource source);

}  // namespace vistrel::iphlpapi
