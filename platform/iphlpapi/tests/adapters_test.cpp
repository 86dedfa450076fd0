// The adapter list: which interfaces it holds, in which order, and the size
// protocol of GetAdaptersInfo.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "iphlpapi.h"

namespace adapters_test {

namespace ip = vistrel::iphlpapi;

namespace {

// Drives GetAdaptersInfo with made-up interfaces, then once with the host's own. FakeInterfaces
// installs a fixed list as the process-wide source and its destructor restores the earlier one, so
// a test's list lasts for its scope. Interfaces built here count as Ethernet and have no IPv4
// address or mask.
ip::Interface iface(DWORD index, std::vector<BYTE> hw, bool loopback = false) {
  ip::Interface i;
  i.index = index;
  i.name = "if" + std::to_string(index);
  i.hardwareAddress = std::move(hw);
  i.loopback = loopback;
  i.ethernet = true;
  return i;
}

struct FakeInterfaces {
  explicit FakeInterfaces(std::vector<ip::Interface> list) {
    // The list is captured by value, so repeated calls within a test see the same interfaces.
    previous = ip::setInterfaceSource([list] { return list; });
  }
  ~FakeInterfaces() { ip::setInterfaceSource(previous); }
  ip::InterfaceSource previous;
};

TEST(IpHlpApiAdapters, FirstUsableInterfaceInIndexOrder) {
  // Only 4 and 5 survive: 1 is loopback, 2 has no address and 3 is all zeros, while a single
  // nonzero byte is enough for 5. Sorting then puts 4 ahead of 5.
  FakeInterfaces fake({iface(5, {0, 0, 0, 0, 0, 9}), iface(1, {1, 2, 3, 4, 5, 6}, true), iface(3, {0, 0, 0, 0, 0, 0}),
                       iface(4, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}), iface(2, {})});
  std::vector<IP_ADAPTER_INFO> buffer(4);
  ULONG size = static_cast<ULONG>(buffer.size() * sizeof(IP_ADAPTER_INFO));
  ASSERT_EQ(GetAdaptersInfo(buffer.data(), &size), ERROR_SUCCESS);
  const IP_ADAPTER_INFO& first = buffer[0];
  EXPECT_EQ(first.Index, 4u);
  EXPECT_STREQ(first.AdapterName, "if4");
  ASSERT_EQ(first.AddressLength, 6u);
  EXPECT_EQ(first.Address[0], 0x0A);
  EXPECT_EQ(first.Address[5], 0x0F);
  EXPECT_STREQ(first.IpAddressList.IpAddress.String, "0.0.0.0");
  ASSERT_EQ(first.Next, &buffer[1]);
  EXPECT_EQ(first.Next->Index, 5u);
  EXPECT_EQ(first.Next->Next, nullptr);
}

TEST(IpHlpApiAdapters, SizeProtocol) {
  std::vector<ip::Interface> many;
  for (DWORD i = 1; i <= 20; ++i) many.push_back(iface(i, {0x02, 0, 0, 0, 0, static_cast<BYTE>(i)}));
  FakeInterfaces fake(many);
  ULONG size = 0;
  EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, 20 * sizeof(IP_ADAPTER_INFO));
  // Too small only because a record takes more than 512 bytes, so that 20 of them exceed 10240.
  std::vector<unsigned char> small(10240);
  ULONG smallSize = 10240;
  EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(small.data()), &smallSize), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(smallSize, size);
  std::vector<IP_ADAPTER_INFO> enough(20);
  // size still holds the byte count reported by the first call, which is exactly what enough
  // provides.
  EXPECT_EQ(GetAdaptersInfo(enough.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(enough[19].Address[5], 20);
  EXPECT_EQ(GetAdaptersInfo(enough.data(), nullptr), ERROR_INVALID_PARAMETER);
}

TEST(IpHlpApiAdapters, NoAdapter) {
  FakeInterfaces fake({iface(1, {1, 2, 3, 4, 5, 6}, true)});
  ULONG size = 0;
  // Having no usable adapter is reported before the buffer is looked at, so a null buffer does not
  // give ERROR_BUFFER_OVERFLOW here.
  EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_NO_DATA);
}

// The host's own list: loopback interfaces are never in it, and whatever it
// holds has a hardware address.
TEST(IpHlpApiAdapters, HostInterfaces) {
  const auto host = ip::hostInterfaces();
  // Strictly ascending also means that no index appears twice.
  for (std::size_t k = 1; k < host.size(); ++k) EXPECT_LT(host[k - 1].index, host[k].index);
  ULONG size = 0;
  const DWORD r = GetAdaptersInfo(nullptr, &size);
  // A machine with nothing but loopback is a valid host, so the test is skipped there rather than
  // failed.
  if (r == ERROR_NO_DATA) GTEST_SKIP() << "no network adapter with a hardware address";
  ASSERT_EQ(r, ERROR_BUFFER_OVERFLOW);
  std::vector<unsigned char> buffer(size);
  auto* list = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data());
  ASSERT_EQ(GetAdaptersInfo(list, &size), ERROR_SUCCESS);
  // Following Next rather than counting records also checks that the chain ends in null.
  for (auto* a = list; a; a = a->Next) {
    EXPECT_GT(a->AddressLength, 0u);
    EXPECT_STRNE(a->AdapterName, "lo");
  }
}

}  // namespace

}  // namespace adapters_test
