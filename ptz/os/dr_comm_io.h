// The calls the serial port layer makes of the platform, behind one
// replaceable back end: the platform's serial functions by default, a
// recording back end in tests. The back end in use is process-wide; an
// installer keeps ownership.
#pragma once

#include "win32/comm.h"
#include "win32/files.h"

class DrCommIo {
 public:
  virtual ~DrCommIo() = default;
  virtual HANDLE OpenPort(const char* name, bool overlapped) = 0;
  virtual BOOL ClosePort(HANDLE h) = 0;
  virtual BOOL Setup(HANDLE h, DWORD in, DWORD out) = 0;
  virtual BOOL Purge(HANDLE h, DWORD flags) = 0;
  virtual BOOL ClearError(HANDLE h, DWORD* errors, COMSTAT* status) = 0;
  virtual BOOL GetState(HANDLE h, DCB* dcb) = 0;
  virtual BOOL SetState(HANDLE h, DCB* dcb) = 0;
  virtual BOOL SetTimeouts(HANDLE h, COMMTIMEOUTS* timeouts) = 0;
  virtual BOOL SetMask(HANDLE h, DWORD mask) = 0;
  virtual BOOL Escape(HANDLE h, DWORD function) = 0;
  virtual BOOL ReadPort(HANDLE h, void* buffer, DWORD n, DWORD* done, OVERLAPPED* overlapped) = 0;
  virtual BOOL WritePort(HANDLE h, const void* data, DWORD n, DWORD* done, OVERLAPPED* overlapped) = 0;
  virtual BOOL OverlappedResult(HANDLE h, OVERLAPPED* overlapped, DWORD* done, BOOL wait) = 0;

  static DrCommIo& Current();
  // Null installs the platform back end again; returns the previous one.
  static DrCommIo* Install(DrCommIo* io);
};
