// The printer list: enumeration with its size query, the default printer,
// printer handles and device modes, and printers that do not exist.
#include <algorithm>
#include <cstring>

#include "print_support.h"

namespace print_list_test {

using namespace vistrel::test;
using vistrel::win32::kPrintToFilePrinter;
using vistrel::win32::kTestPrinter;

namespace {

class PrintList : public PrintTest {};

// The printer names EnumPrinters gives at `level`, asking for the size first.
std::vector<std::string> enumNames(DWORD flags, DWORD level) {
  DWORD needed = 0, count = 0;
  SetLastError(0);
  BOOL sized = EnumPrintersA(flags, nullptr, level, nullptr, 0, &needed, &count);
  std::vector<std::string> names;
  if (sized) {
    EXPECT_EQ(needed, 0u);
    return names;
  }
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GT(needed, 0u);
  std::vector<BYTE> buffer(needed);
  // One byte short still fails and asks for the same size.
  DWORD again = 0;
  EXPECT_FALSE(EnumPrintersA(flags, nullptr, level, buffer.data(), needed - 1, &again, &count));
  EXPECT_EQ(again, needed);
  EXPECT_TRUE(EnumPrintersA(flags, nullptr, level, buffer.data(), needed, &again, &count));
  for (DWORD i = 0; i < count; ++i) {
    if (level == 1) names.push_back(reinterpret_cast<PRINTER_INFO_1A*>(buffer.data())[i].pName);
    if (level == 2) names.push_back(reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())[i].pPrinterName);
    if (level == 4) names.push_back(reinterpret_cast<PRINTER_INFO_4A*>(buffer.data())[i].pPrinterName);
  }
  return names;
}

TEST_F(PrintList, WithoutCupsOnlyPrintToFileAndAnInstalledTestPrinter) {
  for (DWORD level : {1u, 2u, 4u}) {
    EXPECT_EQ(enumNames(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, level),
              std::vector<std::string>{kPrintToFilePrinter})
        << level;
  }
  vistrel::win32::installTestPrinter();
  std::vector<std::string> both{kPrintToFilePrinter, kTestPrinter};
  EXPECT_EQ(enumNames(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, 4), both);
  EXPECT_EQ(enumNames(PRINTER_ENUM_LOCAL, 1), both);
  EXPECT_EQ(enumNames(PRINTER_ENUM_DEFAULT, 4), std::vector<std::string>{kPrintToFilePrinter});
  // Remote or shared printers: none, and that is no error.
  EXPECT_TRUE(enumNames(PRINTER_ENUM_REMOTE, 4).empty());
  vistrel::win32::installTestPrinter(false);
  EXPECT_EQ(enumNames(PRINTER_ENUM_LOCAL, 4), std::vector<std::string>{kPrintToFilePrinter});
}

TEST_F(PrintList, WithCupsAskedItsPrintersComeFirstAndPrintToFileStays) {
  // Whatever this host's CUPS has (often nothing, or no server at all).
  vistrel::win32::setCupsEnabled(true);
  auto list = vistrel::win32::printers();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().name, kPrintToFilePrinter);
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](auto& p) { return p.isDefault; }), 1);
  for (size_t i = 0; i + 1 < list.size(); ++i) EXPECT_EQ(list[i].marginPixels, 150) << list[i].name;
  EXPECT_EQ(enumNames(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, 4).size(), list.size());
}

TEST_F(PrintList, TenByteLevelOneBufferIsTooSmallWhenPrintersExist) {
  BYTE small[10];
  DWORD needed = 0, count = 7;
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, small, sizeof small, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GT(needed, sizeof small);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 3, small, sizeof small, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST_F(PrintList, LevelTwoCarriesPortDriverAndDefaultDeviceMode) {
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count));
  ASSERT_EQ(count, 1u);
  auto* p = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  EXPECT_STREQ(p->pPortName, "FILE:");
  EXPECT_NE(p->Attributes & PRINTER_ATTRIBUTE_DEFAULT, 0u);
  ASSERT_NE(p->pDevMode, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(p->pDevMode->dmDeviceName), kPrintToFilePrinter);
  EXPECT_EQ(p->pDevMode->dmCopies, 1);
  EXPECT_EQ(p->pDevMode->dmPaperSize, DMPAPER_A4);
  // Every string lies inside the caller's buffer.
  for (const char* s : {p->pPrinterName, p->pPortName, p->pDriverName, p->pComment})
    EXPECT_TRUE(s >= reinterpret_cast<char*>(buffer.data()) && s < reinterpret_cast<char*>(buffer.data()) + needed);
}

TEST_F(PrintList, DefaultPrinterCanBeChosenAndIsSizedLikeTheList) {
  vistrel::win32::installTestPrinter();
  char name[64];
  DWORD size = 3;
  EXPECT_FALSE(GetDefaultPrinterA(name, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, std::strlen(kPrintToFilePrinter) + 1);
  ASSERT_TRUE(GetDefaultPrinterA(name, &size));
  EXPECT_STREQ(name, kPrintToFilePrinter);

  EXPECT_TRUE(SetDefaultPrinterA("vistrel test printer"));  // names compare without case
  size = sizeof name;
  ASSERT_TRUE(GetDefaultPrinterA(name, &size));
  EXPECT_STREQ(name, kTestPrinter);
  EXPECT_FALSE(SetDefaultPrinterA("No Such Printer"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_TRUE(SetDefaultPrinterA(nullptr));
  size = sizeof name;
  ASSERT_TRUE(GetDefaultPrinterA(name, &size));
  EXPECT_STREQ(name, kPrintToFilePrinter);
}

TEST_F(PrintList, HandlesAndDeviceModes) {
  HANDLE h = nullptr;
  EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("Nope"), &h, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>(kPrintToFilePrinter), &h, nullptr));
  EXPECT_EQ(DocumentPropertiesA(nullptr, h, nullptr, nullptr, nullptr, 0), static_cast<LONG>(sizeof(DEVMODEA)));
  DEVMODEA in = modeWith(DMPAPER_LETTER, DMORIENT_LANDSCAPE, 3);
  DEVMODEA out{};
  EXPECT_EQ(DocumentPropertiesA(nullptr, h, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out.dmCopies, 3);
  EXPECT_NE(out.dmFields & DM_COPIES, 0u);
  EXPECT_EQ(out.dmSize, sizeof(DEVMODEA));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterA(h, 4, nullptr, 0, &needed));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterA(h, 4, buffer.data(), needed, &needed));
  EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_4A*>(buffer.data())->pPrinterName, kPrintToFilePrinter);
  EXPECT_TRUE(ClosePrinter(h));
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // By device name, without a handle.
  EXPECT_EQ(DocumentPropertiesA(nullptr, nullptr, const_cast<LPSTR>(kPrintToFilePrinter), &out, nullptr,
                                DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(out.dmCopies, 1);
}

TEST_F(PrintList, UnknownPrintersMakeNoDC) {
  for (const char* device : {"No Such Printer", "", static_cast<const char*>(nullptr)}) {
    SetLastError(0);
    EXPECT_EQ(CreateDCA("WINSPOOL", device, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  }
  // The test printer exists only once installed.
  EXPECT_EQ(CreateDCA(nullptr, kTestPrinter, nullptr, nullptr), nullptr);
  vistrel::win32::installTestPrinter();
  HDC dc = CreateDCA(nullptr, kTestPrinter, nullptr, nullptr);
  EXPECT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(dc), OBJ_DC);
  EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace

}  // namespace print_list_test
