// GetAdaptersInfo over getifaddrs and if_nameindex.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "iphlpapi.h"

namespace vistrel::iphlpapi {
namespace {

// Builds the adapter list from an interface source, either one installed through
// setInterfaceSource or, when none is set, the host enumeration. GetAdaptersInfo copies the source
// out under the lock, calls it, sorts the result by index and drops loopback interfaces and those
// without a nonzero hardware address. What remains is either measured, for a caller whose buffer
// is missing or too small, or written as linked records into the caller's buffer. The mutex guards
// only the shared source, not the enumeration.
std::mutex g_lock;
InterfaceSource g_source;

std::string dotted(const sockaddr* address) {
  if (!address || address->sa_family != AF_INET) return {};
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  return inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) ? std::string(text) : std::string();
}

// An empty address fails here too, since any_of over no bytes is false.
bool usable(const Interface& i) {
  return !i.loopback && std::any_of(i.hardwareAddress.begin(), i.hardwareAddress.end(), [](BYTE b) { return b != 0; });
}

void copyText(char* target, std::size_t size, const std::string& text) {
  std::memset(target, 0, size);
  std::memcpy(target, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

std::vector<Interface> hostInterfaces() {
  // Keyed by index, so the several entries getifaddrs gives for one interface merge into one, and
  // the result comes out in ascending index order.
  std::map<DWORD, Interface> byIndex;
  if (struct if_nameindex* names = if_nameindex()) {
    for (struct if_nameindex* n = names; n->if_index != 0 && n->if_name; ++n) {
      Interface& i = byIndex[n->if_index];
      i.index = n->if_index;
      i.name = n->if_name;
    }
    if_freenameindex(names);
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* a = list; a; a = a->ifa_next) {
      if (!a->ifa_name) continue;
      const unsigned index = if_nametoindex(a->ifa_name);
      if (index == 0) continue;
      Interface& i = byIndex[index];
      i.index = index;
      if (i.name.empty()) i.name = a->ifa_name;
      if (a->ifa_flags & IFF_LOOPBACK) i.loopback = true;
      // An entry may carry no address; its name and loopback flag have been taken by now.
      if (!a->ifa_addr) continue;
      if (a->ifa_addr->sa_family == AF_PACKET) {
        const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        // The reported length is capped at the array it describes, so the copy stays inside
        // sll_addr.
        const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
        i.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
        i.ethernet = link->sll_hatype == ARPHRD_ETHER;
        if (link->sll_hatype == ARPHRD_LOOPBACK) i.loopback = true;
      } else if (a->ifa_addr->sa_family == AF_INET && i.ipv4Address.empty()) {
        // The first IPv4 address wins, and its mask comes from the same entry, so the two stay a
        // pair.
        i.ipv4Address = dotted(a->ifa_addr);
        i.ipv4Mask = dotted(a->ifa_netmask);
      }
    }
    freeifaddrs(list);
  }
  std::vector<Interface> out;
  for (auto& [index, i] : byIndex) out.push_back(std::move(i));
  return out;
}

InterfaceSource setInterfaceSource(InterfaceSource source) {
  std::lock_guard<std::mutex> g(g_lock);
  // After the swap the parameter holds the previous source, which the caller can keep and put back
  // later.
  std::swap(g_source, source);
  return source;
}

}  // namespace vistrel::iphlpapi

namespace ip = vistrel::iphlpapi;

DWORD GetAdaptersInfo(PIP_ADAPTER_INFO adapters, PULONG size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  std::vector<ip::Interface> all;
  {
    ip::InterfaceSource source;
    {
      std::lock_guard<std::mutex> g(ip::g_lock);
      // Working on a copy lets the source run without the lock, so it may itself call
      // setInterfaceSource without deadlocking.
      source = ip::g_source;
    }
    all = source ? source() : ip::hostInterfaces();
  }
  std::stable_sort(all.begin(), all.end(), [](const ip::Interface& a, const ip::Interface& b) { return a.index < b.index; });
  // These point into all, which must not be resized or reordered from here on.
  std::vector<const ip::Interface*> chosen;
  for (const auto& i : all)
    if (ip::usable(i)) chosen.push_back(&i);
  if (chosen.empty()) return ERROR_NO_DATA;
  const std::uint64_t needed = std::uint64_t{sizeof(IP_ADAPTER_INFO)} * chosen.size();
  // All or nothing: with 20 usable interfaces and room for 19, no record is written and *size
  // receives the bytes for 20.
  if (!adapters || *size < needed) {
    *size = static_cast<ULONG>(std::min<std::uint64_t>(needed, 0xFFFFFFFFu));
    return ERROR_BUFFER_OVERFLOW;
  }
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const ip::Interface& i = *chosen[k];
    IP_ADAPTER_INFO& a = adapters[k];
    std::memset(&a, 0, sizeof a);
    // Links point into the caller's own array, so the list is valid only while that buffer stays
    // in place.
    a.Next = k + 1 < chosen.size() ? &adapters[k + 1] : nullptr;
    a.ComboIndex = i.index;
    ip::copyText(a.AdapterName, sizeof a.AdapterName, i.name);
    ip::copyText(a.Description, sizeof a.Description, i.name);
    a.AddressLength = static_cast<UINT>(std::min<std::size_t>(i.hardwareAddress.size(), MAX_ADAPTER_ADDRESS_LENGTH));
    std::memcpy(a.Address, i.hardwareAddress.data(), a.AddressLength);
    a.Index = i.index;
    a.Type = i.ethernet ? MIB_IF_TYPE_ETHERNET : MIB_IF_TYPE_OTHER;
    a.CurrentIpAddress = nullptr;
    ip::copyText(a.IpAddressList.IpAddress.String, 16, i.ipv4Address.empty() ? "0.0.0.0" : i.ipv4Address);
    ip::copyText(a.IpAddressList.IpMask.String, 16, i.ipv4Mask.empty() ? "0.0.0.0" : i.ipv4Mask);
    for (IP_ADDR_STRING* empty : {&a.GatewayList, &a.DhcpServer, &a.PrimaryWinsServer, &a.SecondaryWinsServer}) {
      ip::copyText(empty->IpAddress.String, 16, "0.0.0.0");
      ip::copyText(empty->IpMask.String, 16, "0.0.0.0");
    }
  }
  return ERROR_SUCCESS;
}
