// The program's save-file dialog: the explorer-style save dialog with a
// child template (6100) that adds a keyboard button (the on-screen keyboard
// edits the file name), a delete button for the selected file or folder, and
// in the restricted mode a note naming the install folder's Temp folder.
//
// Restricted mode (the recorder's shell "Corvel" runs and the edition does
// not allow saving anywhere): saving is allowed on removable media, on fixed
// disks that do not hold the recorder's store, and in the Temp folder and
// below; never on CD-ROM drives. Otherwise only CD-ROM folders are refused.
// Whenever the shell runs, a message hook on the file list keeps Delete,
// Enter and double clicks from acting in a folder where saving is refused,
// and right clicks unless the edition allows them. A typed path is taken when
// saving is allowed in its folder by the same rules; otherwise a message says
// so and the dialog stays open.
#pragma once

#include <afxdlgs.h>
#include <afxfiledlg.h>

class CFileKBDDialog : public CFileDialog {
    DECLARE_DYNAMIC(CFileKBDDialog)
public:
    CFileKBDDialog(LPCTSTR defaultExtension, LPCTSTR fileName, LPCTSTR filter);
    ~CFileKBDDialog() override;

    CString m_strSelectedPath;
    CString m_strLastFolder;
    CString m_strTempFolder;

    // Whether saving is allowed in `folder` (upper-cased) by the rules of
    // the dialog's mode.
    bool IsFolderAllowed(const CString& folder) const;
    bool IsRestricted() const { return m_bRestricted; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnFileNameOK() override;
    void OnFileNameChange() override;
    void OnFolderChange() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDelete();
    afx_msg void OnKeyboard();
    DECLARE_MESSAGE_MAP()

private:
    void Classify(bool allow);
    bool m_bRestricted = false;
};

// Whether the drive's disk expects to be removed (orderly or by surprise).
bool IsRemovableDrive(char letter);
// Deletes a folder with everything in it; 0 on success, else the system's
// error code.
unsigned DeleteTree(const CString& folder);
// Whether a typed file name is a bare name (no folder, no drive, no "..").
bool IsBareFileName(const CString& name);
// The folder of a full path ("X:\\" for a file in a drive's root); empty
// when the path names no folder.
CString FolderOfPath(const CString& path);

// The hook on the messages of the shell's file list (lParam: the MSG),
// installed while the dialog runs under the shell.
LRESULT CALLBACK FileListHookProc(int code, WPARAM wParam, LPARAM lParam);

extern HHOOK g_hFileListHook;
extern int g_bFileListHooked;
extern int g_bSelectionIsFile;
extern int g_bFolderWritable;
extern int g_bRightClickAllowed;
