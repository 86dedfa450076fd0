// The process's memory map, pointer checks and the status-code texts.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "win32/kernel.h"
#include "win32/process.h"
#include "win32/system.h"

namespace memory_query_test {

namespace {

// Two pages at `base`: the first readable, the second not. An unreadable
// page below them too: the kernel joins a readable page with a like mapping
// right below it into one region (the sanitizers' allocators map memory
// next to ours), and the region's start would not be `base`.
struct PageAndHole {
  long page = sysconf(_SC_PAGESIZE);
  char* mapped = static_cast<char*>(mmap(nullptr, 3 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  char* base = mapped + page;
  PageAndHole() { mprotect(base, page, PROT_READ | PROT_WRITE); }
  ~PageAndHole() { munmap(mapped, 3 * page); }
};

TEST(MemoryQuery, RegionsOfTheProgramTheHeapAndNothing) {
  MEMORY_BASIC_INFORMATION info{};
  auto code = reinterpret_cast<const void*>(&VirtualQuery);
  ASSERT_EQ(VirtualQuery(code, &info, sizeof info), sizeof info);
  EXPECT_EQ(info.AllocationBase, static_cast<PVOID>(GetModuleHandleA(nullptr)));
  EXPECT_EQ(info.Type, MEM_IMAGE);
  EXPECT_EQ(info.State, MEM_COMMIT);
  EXPECT_EQ(info.Protect, PAGE_EXECUTE_READ);
  EXPECT_LE(reinterpret_cast<std::uintptr_t>(info.BaseAddress), reinterpret_cast<std::uintptr_t>(code));

  PageAndHole pages;
  ASSERT_EQ(VirtualQuery(pages.base + 10, &info, sizeof info), sizeof info);
  EXPECT_EQ(info.BaseAddress, static_cast<PVOID>(pages.base));
  EXPECT_EQ(info.AllocationBase, info.BaseAddress);
  EXPECT_EQ(info.Type, MEM_PRIVATE);
  EXPECT_EQ(info.Protect, PAGE_READWRITE);
  ASSERT_EQ(VirtualQuery(pages.base + pages.page, &info, sizeof info), sizeof info);
  EXPECT_EQ(info.Protect, PAGE_NOACCESS);

  ASSERT_EQ(VirtualQuery(reinterpret_cast<const void*>(0x10), &info, sizeof info), sizeof info);
  EXPECT_EQ(info.State, MEM_FREE);
  EXPECT_EQ(info.AllocationBase, nullptr);
  EXPECT_EQ(VirtualQuery(reinterpret_cast<const void*>(~std::uintptr_t{0} - 10), &info, sizeof info), 0u);
  EXPECT_EQ(VirtualQuery(code, &info, sizeof info - 1), 0u);
}

TEST(MemoryQuery, StringAndReadChecksStopAtTheEndOrTheLimit) {
  PageAndHole pages;
  char* lastBytes = pages.base + pages.page - 4;
  std::memcpy(lastBytes, "abc", 4);  // ends with its zero just before the hole
  EXPECT_FALSE(IsBadStringPtr(lastBytes, 32));
  lastBytes[3] = 'd';  // runs into the hole
  EXPECT_TRUE(IsBadStringPtr(lastBytes, 32));
  EXPECT_FALSE(IsBadStringPtr(lastBytes, 4));  // the limit comes first
  EXPECT_TRUE(IsBadStringPtr(nullptr, 1));
  EXPECT_FALSE(IsBadStringPtr(nullptr, 0));
  EXPECT_FALSE(IsBadReadPtr(pages.base, pages.page));
  EXPECT_TRUE(IsBadReadPtr(pages.base, pages.page + 1));
  char copy[8];
  std::size_t copied = 0;
  EXPECT_FALSE(vistrel::win32::readOwnMemory(lastBytes, copy, sizeof copy, &copied));
  EXPECT_EQ(copied, 4u);
}

TEST(MessageTexts, StatusCodesFromNtdll) {
  HMODULE ntdll = GetModuleHandleA("NTDLL.DLL");
  ASSERT_NE(ntdll, nullptr);
  char text[512];
  const DWORD flags = FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD n = FormatMessageA(flags, ntdll, 0xC0000409u, 0, text, sizeof text, nullptr);
  ASSERT_GT(n, 2u);
  EXPECT_EQ(std::strlen(text), n);
  EXPECT_EQ(std::string(text + n - 2), "\r\n");

  EXPECT_EQ(FormatMessageA(flags, ntdll, 0x12345678u, 0, text, sizeof text, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  EXPECT_EQ(FormatMessageA(flags, GetModuleHandleA(nullptr), 0xC0000409u, 0, text, sizeof text, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  EXPECT_EQ(FormatMessageA(flags, ntdll, 0xC0000409u, 0, text, 4, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  LPSTR allocated = nullptr;
  ASSERT_EQ(FormatMessageA(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER, ntdll, 0xC0000409u, 0,
                           reinterpret_cast<LPSTR>(&allocated), 0, nullptr),
            n);
  EXPECT_EQ(std::string(allocated), std::string(text, n));
  LocalFree(allocated);
}

}  // namespace

}  // namespace memory_query_test
