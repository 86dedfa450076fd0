// The "FILE:" port's dialogs: a document printed to file without an output
// name asks where it goes (the save-file dialog, opening in the machine's
// documents folder with the document's name proposed), and once written the
// user is told where it went.
#include "print_device.h"
#include "win32/commdlg.h"
#include "win32/shellfolders.h"
#include "win32/user.h"

namespace vistrel::win32::ctl {
namespace {

bool askOutput(const std::string& document, std::string& windowsPath) {
  char folder[MAX_PATH] = {};
  if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
    folder[0] = '\0';
  char file[MAX_PATH] = {};
  const std::string proposed = gdi::printFileName(document) + ".pdf";
  proposed.copy(file, sizeof file - 1);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = "PDF documents (*.pdf)\0*.pdf\0All files (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
  ofn.lpstrTitle = "Print to File";
  ofn.lpstrDefExt = "pdf";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameA(&ofn)) return false;
  windowsPath = file;
  return true;
}

void tellWritten(const std::string& windowsPath) {
  const std::string text = "The document was printed to " + windowsPath + ".";
  MessageBoxA(GetActiveWindow(), text.c_str(), "Print to File", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void installPrintToFilePort() { gdi::setPrintToFilePort({askOutput, tellWritten}); }

}  // namespace vistrel::win32::ctl
