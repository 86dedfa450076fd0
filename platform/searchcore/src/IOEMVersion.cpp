/*
 * Loads two OEM values from the machine's registry; a value that cannot be read keeps its earlier
 * setting, and only a key that fails to open gives false.
 */
#include "searchcore/IOEMVersion.h"

#include "searchcore/IRegistry.h"

bool IOEMVersion::LoadVersion() {
  IRegistry registry(0, true);
  if (!registry.Open(HKEY_LOCAL_MACHINE, kKey, false)) return false;
  DWORD code = static_cast<DWORD>(m_nOEMCode);
  if (registry.Query("OEMCode", &code)) m_nOEMCode = static_cast<LONG>(code);
  DWORD flag = m_bOEMFlag;
  if (registry.Query("OEMFlag", &flag)) m_bOEMFlag = static_cast<BYTE>(flag & 0xFF);
  registry.Close();
  return true;
}
