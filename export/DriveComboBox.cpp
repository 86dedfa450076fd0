#include "export/DriveComboBox.h"

#include <cctype>
#include <cstring>

#include "win32/shlobj.h"
#include <windows.h>

CDriveComboBox::CDriveComboBox() = default;

CDriveComboBox::~CDriveComboBox() {
    delete[] m_pDriveStrings;
    // The system's image list is shared: it is let go, never destroyed.
    m_imageList.Detach();
}

int CDriveComboBox::FillDrives() {
    if (m_bFilled) return -1;
    const DWORD needed = GetLogicalDriveStringsA(0, nullptr);
    if (needed == 0) return -2;
    m_pDriveStrings = new char[needed + 1]();
    const DWORD got = GetLogicalDriveStringsA(needed, m_pDriveStrings);
    if (got == 0 || got > needed) {
        delete[] m_pDriveStrings;
        m_pDriveStrings = nullptr;
        return -2;
    }
    m_bFilled = true;

    SHFILEINFOA info{};
    auto list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (list && m_imageList.Attach(list)) SetImageList(&m_imageList);

    int count = 0;
    for (char* root = m_pDriveStrings; *root; root += std::strlen(root) + 1) {
        SHFILEINFOA item{};
        SHGetFileInfoA(root, 0, &item, sizeof item, SHGFI_DISPLAYNAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
        const char* name = item.szDisplayName[0] ? item.szDisplayName : root;
        if (InsertItem(count, name, item.iIcon, item.iIcon, 0, 0, reinterpret_cast<LPARAM>(root),
                       CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM) >= 0)
            ++count;
    }
    return count;
}

CString CDriveComboBox::GetDriveRoot(int index) {
    if (index < 0) return CString();
    const auto data = static_cast<DWORD_PTR>(GetItemData(index));
    return data ? CString(reinterpret_cast<const char*>(data)) : CString();
}

void CDriveComboBox::RemoveDrive(char letter) {
    if (letter == 0) return;
    const int wanted = std::toupper(static_cast<unsigned char>(letter));
    for (int i = 0; i < GetCount(); ++i) {
        const CString root = GetDriveRoot(i);
        if (!root.IsEmpty() && std::toupper(static_cast<unsigned char>(root[0])) == wanted) {
            DeleteItem(i);
            return;
        }
    }
}

int CDriveComboBox::SelectDrive(const CString& drive) {
    int found = -1;
    if (!drive.IsEmpty()) {
        for (int i = 0; i < GetCount() && found < 0; ++i) {
            const CString root = GetDriveRoot(i);
            if (!root.IsEmpty() && std::toupper(static_cast<unsigned char>(root[0])) == drive[0]) found = i;
        }
    }
    SetCurSel(found);
    return found;
}
