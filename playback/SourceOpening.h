// The steps every source's opening shares (the permitted cameras, the
// recorder shell's current user, the request of the recorded days) and the
// opening of the local source, with the state they keep between openings:
// the search period limit, the permitted cameras and the user.
#pragma once

#include "afxstr.h"
#include "playback/PlaybackSource.h"
#include "searchcore/ISearchCore.h"
#include "win32/crt.h"
#include "win32/types.h"

namespace playback {

// The source command of LOCAL (the others: 12 remote, 13 backup, 17 remote
// backup).
constexpr int kSourceLocal = 11;

// What the opening asks of the main window; the main window implements it.
class ISourceWindow {
 public:
  // The first step of every source change: the view, the day lists and the
  // source buttons set for `sourceCmd`.
  virtual void PrepareSourceChange(int sourceCmd) = 0;
  // Back to no source: every control as before the first opening.
  virtual void ResetMode() = 0;
  // The bookmark list shows the first `count` cameras as `permitted` says.
  virtual void ShowPermittedCameras(const BYTE* permitted, int count) = 0;
  // The recorder's guard program (or the monitor or manager of the TEZ
  // edition), null when none runs.
  virtual HWND FindCompanionWindow() = 0;

 protected:
  ~ISourceWindow() = default;
};

class SourceOpening {
 public:
  explicit SourceOpening(ISourceWindow& window) : m_window(window) {}

  // The search period limit as LOCAL read it last; none before.
  SearchLimitSettings m_limit{false, false, 0, 0, false};
  // The cameras the user may see (1) or not (0), as given to the core.
  BYTE m_permittedCameras[searchcore::kMaxCameras] = {};
  // The user the recorder shell reports (32-channel editions), or the one of
  // the last login.
  char m_szUserId[17] = {};
  // The password and its SHA-256 text of the last login, kept in memory only
  // so that REFRESH can log in again without asking; never logged or written
  // anywhere.
  char m_szPassword[17] = {};
  char m_szPasswordSha256[65] = {};

  // Keeps `login` as the last one and gives it to the core.
  void KeepLogin(ISearchCore& core, const LoginTexts& login);
  // The last login kept, as the core's fields take it.
  LoginTexts StoredLogin() const { return LoginTexts::Of(m_szUserId, m_szPassword, m_szPasswordSha256); }

  // Forgets the search period limit (the main window's start).
  void ForgetSearchLimit() { m_limit = SearchLimitSettings{false, false, 0, 0, false}; }

  // The edition's cameras, less those the registry's "UserCamera" mask
  // leaves out (not on the OEM 2001 edition), given to the core and shown in
  // the bookmark list.
  void LoadPermittedCameras(ISearchCore& core);
  // The recorder shell's "CurrentUser" when the 32-channel or Pellu edition
  // runs beside the shell; the user is kept otherwise.
  void ReadCurrentUser();
  // Asks the core for the recorded days (up to seven tries); a source whose
  // every try was refused goes back to none. False then.
  bool RequestDates(ISearchCore& core, int kind, LONG arg);
  // The limit read again from the registry at `now`: the cutoff the dates
  // are asked with (the recorder's 32-bit seconds, 0 for none), recordings
  // older than it deleted when the settings say so.
  LONG ReadSearchCutoff(__time64_t now);
  // LOCAL: the text-in data and the user forgotten, the permitted cameras
  // loaded, the local drive checked (one letter), the guard told, and the
  // recorded days asked with the search limit's cutoff. `scheduledQueryDue`:
  // the scheduled text-in query waits for this opening.
  void OpenLocal(ISearchCore& core, const CString& localDrive, bool scheduledQueryDue);

 private:
  ISourceWindow& m_window;
};

}  // namespace playback
