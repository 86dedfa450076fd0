// An extended combo box of the machine's logical drives: each item shows the
// drive's shell display name and small icon and carries the drive's root
// text (for example "C:\") as its item data.
#pragma once

#include <afxcmn.h>

class CDriveComboBox : public CComboBoxEx {
public:
    CDriveComboBox();
    ~CDriveComboBox() override;

    // Fills the box once: the number of items; -1 when it was filled
    // already, -2 when the drive strings cannot be read.
    int FillDrives();
    // The root text of item `index`, empty when there is none.
    CString GetDriveRoot(int index);

private:
    char* m_pDriveStrings = nullptr;
    CImageList m_imageList;
    bool m_bFilled = false;
};
