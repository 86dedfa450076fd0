// The settings dialog: the general page, the network page and the version
// page on three tabs. Values move between the settings record and the pages
// only through LoadPages and StorePages, so a cancelled dialog changes
// nothing.
#pragma once

#include <afxcmn.h>
#include <afxfiledlg.h>
#include <afxwin.h>

#include "program_base/SearchSetup.h"
#include "controls/ORNO_FileDialog.h"
#include "controls/PropertiesPage.h"
#include "export/DriveComboBox.h"

class CGeneralPage : public CDialog {
public:
    enum { IDD = 1104 };
    CGeneralPage();
    ~CGeneralPage() override;

    void LoadSettings(const CSearchSetup& settings);
    void StoreSettings(CSearchSetup& settings) const;
    // Control contents into the page values.
    void Apply();

    CString m_strLocalDrive, m_strBackupDrive, m_strBurnerPath;
    CDriveComboBox m_localDriveCombo, m_backupDriveCombo;
    int m_nAutoLoad = 0, m_nAudioPlay = 0, m_nOsdBit0 = 0, m_nOsdBit3 = 0, m_nOsdBit4 = 0, m_nMoveChannel = 0,
        m_nTextInOverlay = 0, m_nShowField = 0, m_nNotAllFrames = 0, m_nOsdBit5 = 0;
    CFont m_font;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnDefaults();
    afx_msg void OnAddPrinter();
    afx_msg void OnVolume();
    afx_msg void OnBrowseBurner();
    afx_msg void OnDeleteSection();
    // Button 4556: the export log viewer.
    afx_msg void OnExportLog();
    DECLARE_MESSAGE_MAP()

private:
    void SelectDrives();
};

class CNetworkPage : public CDialog {
public:
    enum { IDD = 1105 };
    static constexpr int kMaxText = 50;
    CNetworkPage();
    ~CNetworkPage() override;

    void LoadSettings(const CSearchSetup& settings);
    void StoreSettings(CSearchSetup& settings) const;
    void Apply();
    // After Apply: the first address entry the program cannot connect to (a
    // port or a path in it, a space), with why, in `why`; -1 when all can be used.
    int UnusableAddress(CString* why) const;

    CString m_strPhone[16];
    CString m_strAddress[16];
    int m_nAddressSel = 0, m_nPhoneSel = 0;
    bool m_bReadOnly = false;
    CString m_strPhoneEdit, m_strAddressEdit, m_strCenter;
    int m_nUseLan = 0, m_nHostOS = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnUseLan();
    afx_msg void OnModem();
    afx_msg void OnPhoneKeyboard();
    afx_msg void OnAddressKeyboard();
    afx_msg void OnCenterKeyboard();
    afx_msg void OnPhoneSelChange();
    afx_msg void OnPhoneDropDown();
    afx_msg void OnAddressSelChange();
    afx_msg void OnAddressDropDown();
    DECLARE_MESSAGE_MAP()

private:
    void ReplaceEntry(int comboId, int position, const CString& text);
    void EditWithKeyboard(int comboId, CString& text, int position);
};

class CSetupDlg : public CDialog {
public:
    enum { IDD = 1127 };
    explicit CSetupDlg(CWnd* parent);
    ~CSetupDlg() override;

    void LoadPages(const CSearchSetup& settings);
    void StorePages(CSearchSetup& settings);

    CGeneralPage m_generalPage;
    CNetworkPage m_networkPage;
    CPropertiesPage m_propertiesPage;
    CTabCtrl m_tabCtrl;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSelChangeTab(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    void ShowPage(int tab);
};

// The add-printer wizard started last (its window), kept for the run.
extern HWND g_hAddPrinterWindow;
