/*
 * Holds access to the KTBANK folder of one drive. OpenWrite first drops the manager it holds, so a
 * failed open leaves none, and makes a new one only when the folder exists. DeleteBefore passes
 * that manager's folder to the bank trimming code.
 */
#include "searchcore/IBankDB.h"

#include <cctype>

#include "bank_trim.h"
#include "win32/files.h"

bool IBankManager::DeleteBefore(LONG time) { return searchcore::DeleteBanksBefore(m_storeFolder, time); }

IBankDB::IBankDB(int, bool) {}

IBankDB::~IBankDB() { Close(); }

namespace {

// A drive given as "C", "C:" or "C:\\".
bool isDriveText(const char* drive) {
  if (!drive || !std::isalpha(static_cast<unsigned char>(drive[0]))) return false;
  const char* rest = drive + 1;
  if (*rest == ':') ++rest;
  // The backslash counts only right after a colon: "C:\" passes, while "C\" stops here and is
  // refused.
  if (*rest == '\\' && rest[-1] == ':') ++rest;
  return *rest == '\0';
}

}  // namespace

int IBankDB::OpenWrite(const char* drive) {
  Close();
  if (!isDriveText(drive)) return 0;
  std::string folder;
  folder += drive[0];
  folder += ":\\KTBANK";
  const DWORD attributes = GetFileAttributes(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  m_tbank = std::make_unique<IBankManager>(folder);
  return 1;
}

void IBankDB::Close() { m_tbank.reset(); }
