// The program's list of remote sites: filled by the remote site list from the
// site table and the settings, read back by the main window by position.
#pragma once

#include "afxstr.h"
#include "afxtempl.h"

// One remote site.
struct __site {
  CString name;          // empty for the settings' own entries
  CString address;       // address or host name (LAN), phone number (modem)
  CString userId;
  CString password;      // deciphered login password
  CString passwordHash;  // the companion program's SHA-256 text of the password
  bool isDdns = false;   // the address is a dynamic-DNS name
  BYTE hostKind = 0;     // host kind code of a modem site
  LONG port = 0;         // 0: the connecting code's default port
  BYTE loginWithoutPrompt = 0;
};

// Built empty before the main window exists, at its place among the
// program's objects of static lifetime (program_base/Globals.h); its entries
// and their texts are freed at program exit.
extern CList<__site> g_siteList;
