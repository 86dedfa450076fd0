// System information, memory blocks, code-page conversion, sockets start-up.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/system.h"
#include "win32/winsock.h"

namespace system_test {

namespace {

TEST(SystemInfo, VersionKeepsDiscExportOffered) {
  OSVERSIONINFOEXA ex{};
  // The size field tells the call which structure it was given, so it must be set first. The
  // longer one also carries the service pack and product fields, and the plain one below is
  // accepted too.
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExA(&ex));
  EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_WIN32_NT);
  // 5.1 is "Windows XP", the name the export dialogs look for.
  EXPECT_EQ(ex.dwMajorVersion, 5u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.dwBuildNumber, 2600u);
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
  EXPECT_EQ(ex.wSuiteMask & VER_SUITE_PERSONAL, 0);  // "Professional", not "Home Edition"
  EXPECT_STREQ(ex.szCSDVersion, "Service Pack 3");
  EXPECT_EQ(ex.wServicePackMajor, 3);

  OSVERSIONINFOA basic{};
  basic.dwOSVersionInfoSize = sizeof basic;
  ASSERT_TRUE(GetVersionExA(&basic));
  EXPECT_EQ(basic.dwMajorVersion, 5u);

  OSVERSIONINFOEXW wide{};
  wide.dwOSVersionInfoSize = sizeof wide;
  ASSERT_TRUE(GetVersionExW(&wide));
  EXPECT_EQ(wide.szCSDVersion[0], u'S');
  EXPECT_EQ(wide.wServicePackMajor, 3);

  OSVERSIONINFOA bad{};
  // 10 matches neither structure, so the call has to fail rather than guess how much it may write.
  bad.dwOSVersionInfoSize = 10;
  EXPECT_FALSE(GetVersionExA(&bad));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(SystemInfo, ProcessorsNamesAndFolders) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  EXPECT_GE(si.dwNumberOfProcessors, 1u);
  // Code that sizes its work by OpenMP and code that asks the system must see the same number of
  // processors.
  EXPECT_EQ(static_cast<DWORD>(omp_get_num_procs()), si.dwNumberOfProcessors);
  EXPECT_GT(si.dwPageSize, 0u);

  // Names: the size rules of each function.
  char name[64];
  // In and out: the buffer's size going in, a length coming back. It has to be set again before
  // the next call.
  DWORD size = sizeof name;
  ASSERT_TRUE(GetComputerNameA(name, &size));
  EXPECT_EQ(size, std::strlen(name));
  EXPECT_GE(size, 1u);
  EXPECT_LE(size, MAX_COMPUTERNAME_LENGTH);
  for (char c : std::string(name)) EXPECT_FALSE(c >= 'a' && c <= 'z') << name;
  // Room for the terminator alone, and the name has at least one character, so this cannot fit.
  // Success reports the length without the NUL and failure the size with it: a 4-letter name gives
  // 4, then 5.
  DWORD tiny = 1;
  EXPECT_FALSE(GetComputerNameA(name, &tiny));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(tiny, size + 1);

  size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  // Unlike the computer name, the user name's length includes the NUL on success as well, so both
  // outcomes report the same number. The error code for a short buffer differs too.
  EXPECT_EQ(size, std::strlen(name) + 1);
  tiny = 1;
  EXPECT_FALSE(GetUserNameA(name, &tiny));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(tiny, size);

  char folder[MAX_PATH];
  EXPECT_EQ(GetWindowsDirectoryA(folder, sizeof folder), 10u);
  EXPECT_STREQ(folder, "C:\\WINDOWS");
  EXPECT_EQ(GetSystemDirectoryA(folder, sizeof folder), 19u);
  EXPECT_STREQ(folder, "C:\\WINDOWS\\system32");
  std::strcpy(folder, "untouched");
  // 19 bytes would hold the characters but not the NUL. The result counts the NUL only in this
  // failing case: 19 on success above, 20 here.
  EXPECT_EQ(GetSystemDirectoryA(folder, 19), 20u);  // too small: the size needed, nothing written
  EXPECT_STREQ(folder, "untouched");
}

TEST(SystemMemory, MoveableAndFixedBlocks) {
  HGLOBAL moveable = GlobalAlloc(GHND, 156);
  ASSERT_NE(moveable, nullptr);
  EXPECT_EQ(GlobalSize(moveable), 156u);
  auto* p = static_cast<unsigned char*>(GlobalLock(moveable));
  ASSERT_NE(p, nullptr);
  // A moveable handle is not the data's address, so callers must go through GlobalLock.
  EXPECT_NE(static_cast<void*>(p), moveable);
  for (int i = 0; i < 156; ++i) ASSERT_EQ(p[i], 0) << i;  // zero-initialised
  p[0] = 7;
  // Locks nest: this second lock brings the count to 2, and it takes two unlocks to bring it back
  // to 0.
  EXPECT_EQ(GlobalLock(moveable), p);  // the same place each time
  EXPECT_TRUE(GlobalUnlock(moveable));   // still locked once
  // FALSE from GlobalUnlock can mean either the last unlock or a failure, and only the last error
  // tells them apart. The 1234 proves that the call itself writes NO_ERROR.
  SetLastError(1234);
  EXPECT_FALSE(GlobalUnlock(moveable));  // now unlocked
  EXPECT_EQ(GetLastError(), NO_ERROR);
  // The contents survive the time at lock count 0.
  EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(moveable))[0], 7);
  GlobalUnlock(moveable);
  EXPECT_EQ(GlobalFree(moveable), nullptr);

  HGLOBAL fixed = GlobalAlloc(GPTR, 16);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalLock(fixed), fixed);  // a fixed block's handle is its address
  // A request for zero bytes still yields a handle that has to be freed.
  HLOCAL local = LocalAlloc(LPTR, 0);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(LocalFree(local), nullptr);
  EXPECT_EQ(GlobalFree(fixed), nullptr);

  // Handles that are not live blocks are refused, not used.
  for (HGLOBAL bad : {fixed, moveable, static_cast<HGLOBAL>(&local), static_cast<HGLOBAL>(nullptr)}) {
    SetLastError(0);
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(bad), 0u);
    // GlobalFree returns null on success and the handle itself on failure. The list holds two
    // freed blocks, the address of a stack variable, and null.
    EXPECT_EQ(GlobalFree(bad), bad);
  }
}

TEST(SystemText, Utf8ToWide) {
  struct Case {
    const char* text;
    int bytes;
    std::u16string wide;
  } cases[] = {
      {"abc", 3, u"abc"},
      {"\xed\x95\x9c\xea\xb8\x80", 6, u"\uD55C\uAE00"},           // Korean
      {"\xf0\x9f\x8e\xa5", 4, u"\U0001F3A5"},                      // a surrogate pair
      {"a\xff" "b", 3, u"a\uFFFD" u"b"},                           // a byte that never starts a character
      {"\xe2\x82" "x", 3, u"\uFFFDx"},                             // a cut sequence: one U+FFFD
      {"\xc0\xaf", 2, u"\uFFFD\uFFFD"},                            // overlong forms are refused
      {"\xed\xa0\x80", 3, u"\uFFFD\uFFFD\uFFFD"},                  // an encoded surrogate
      {"hi", -1, std::u16string(u"hi\0", 3)},                      // -1: the NUL is counted
  };
  for (const auto& c : cases) {
    // A null buffer of size 0 asks for the length in UTF-16 units, not characters: the 4-byte
    // U+1F3A5 needs 2. Sizing with CP_ACP and converting with CP_UTF8 works because both are the
    // same code page here.
    int need = MultiByteToWideChar(CP_ACP, 0, c.text, c.bytes, nullptr, 0);
    ASSERT_EQ(need, static_cast<int>(c.wide.size())) << c.text;
    std::u16string out(static_cast<std::size_t>(need), u'?');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, c.text, c.bytes, out.data(), need), need);
    EXPECT_EQ(out, c.wide) << c.text;
  }
  WCHAR buf[4];
  // With this flag, a byte that would otherwise become U+FFFD fails the whole call.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", 2, buf, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // Six units do not fit in four, and the result is 0 rather than the count that did fit.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcdef", 6, buf, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(MultiByteToWideChar(949, 0, "abc", 3, buf, 4), 0);  // only UTF-8 here
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetACP(), CP_UTF8);
}

TEST(SystemText, WideToUtf8) {
  struct Case {
    std::u16string wide;
    std::string text;
  } cases[] = {
      {u"abc", "abc"},
      {u"\uD55C\uAE00", "\xed\x95\x9c\xea\xb8\x80"},
      {u"\U0001F3A5", "\xf0\x9f\x8e\xa5"},
      {std::u16string(u"x\xD800y", 3), "x\xef\xbf\xbdy"},  // an unpaired surrogate
  };
  for (const auto& c : cases) {
    int n = static_cast<int>(c.wide.size());
    // The explicit length means no NUL is counted. The unpaired surrogate becomes U+FFFD, which
    // takes 3 bytes, so that row's 3 units need 5.
    int need = WideCharToMultiByte(CP_UTF8, 0, c.wide.data(), n, nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(need, static_cast<int>(c.text.size()));
    std::string out(static_cast<std::size_t>(need), '?');
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, c.wide.data(), n, out.data(), need, nullptr, nullptr), need);
    EXPECT_EQ(out, c.text);
  }
  char buf[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"hi", -1, buf, 8, nullptr, nullptr), 3);
  EXPECT_STREQ(buf, "hi");
  BOOL used = FALSE;
  // A low surrogate with no high one before it, which has no UTF-8 form.
  const char16_t lone[] = {u'a', 0xDC00, 0};
  // The given default character replaces U+FFFD, so the result is 'a', '#' and the NUL, 3 bytes.
  // The used flag reports that a replacement took place.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, -1, buf, 8, "#", &used), 3);
  EXPECT_STREQ(buf, "a#");
  EXPECT_TRUE(used);
  // Naming CP_UTF8 directly rules out a default character, though CP_ACP, which is the same code
  // page, accepted one above.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"hi", -1, buf, 8, "#", nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, buf, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // This character needs 3 bytes, and with room for 2 the call fails.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\uD55C", 1, buf, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(SystemSockets, StartupAndCleanupPair) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
  // MAKEWORD puts the major version in the low byte, so this asks for 0.9. A refused start-up does
  // not count: the two successful ones allow two clean-ups, and the third fails.
  EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSANOTINITIALISED));
}

// Dotted text becomes the address in network order (first part in the first
// byte in memory); names and malformed text give INADDR_NONE.
TEST(SystemSockets, InetAddrReadsDottedTextInNetworkOrder) {
  auto bytes = [](ULONG v) {
    // Looks at the bytes as they lie in memory, so the expected lists hold whatever the host's
    // byte order.
    const auto* b = reinterpret_cast<const unsigned char*>(&v);
    return std::vector<int>{b[0], b[1], b[2], b[3]};
  };
  // The last part fills the bytes that remain: in 127.65535, 65535 is 255 * 256 + 255, giving
  // 127.0.255.255. A leading 0x means hexadecimal and a leading 0 octal, so 010 is 8. A trailing
  // space is accepted.
  const struct {
    const char* text;
    std::vector<int> want;
  } good[] = {
      {"192.168.1.20", {192, 168, 1, 20}}, {"10.0.0.1 ", {10, 0, 0, 1}},  {"0x7f.1", {127, 0, 0, 1}},
      {"127.65535", {127, 0, 255, 255}},   {"010.0.0.1", {8, 0, 0, 1}},   {"0.0.0.0", {0, 0, 0, 0}},
  };
  for (const auto& c : good) EXPECT_EQ(bytes(inet_addr(c.text)), c.want) << c.text;
  EXPECT_EQ(inet_addr("255.255.255.255"), INADDR_NONE);  // the broadcast address reads as the failure value
  // Among these, 09 is not an octal number, 0x has no digits, 4294967296 is one more than 32 bits
  // can hold, and 256 does not fit a single byte in first or last place.
  for (const char* bad : {"recorder.local", "", "1.2.3.4.5", "256.1.1.1", "1..2.3", "1.2.3.", "09.1.1.1",
                          "1.2.3.4x", "0x", "4294967296", "1.2.3.256"})
    EXPECT_EQ(inet_addr(bad), INADDR_NONE) << bad;
  EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}

}  // namespace

}  // namespace system_test
