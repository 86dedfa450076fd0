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
    // Deletes the first item whose root begins with `letter` in either case;
    // nothing for 0 or a letter without an item.
    void RemoveDrive(char letter);
    // Selects the first item whose root, upper-cased, begins with the first
    // character of `drive` (taken as given); none when it is empty or no
    // item matches. The index selected, or -1.
    int SelectDrive(const CString& drive);

private:
    char* m_pDriveStrings = nullptr;
    CImageList m_imageList;
    bool m_bFilled = false;
};
