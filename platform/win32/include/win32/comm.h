// Serial communications on a port handle opened with CreateFile("COMn").
//
// The port is the Linux serial device of the machine map (a pseudo-terminal
// in tests). Choices made where the platform leaves room:
// - Line settings go to the device with the kernel's termios2 interface, so
//   every baud rate is set exactly (custom rates through BOTHER); mark and
//   space parity use CMSPAR.
// - RTS_CONTROL_HANDSHAKE in a DCB is accepted and remembered but never
//   turns on hardware flow control (CRTSCTS would block writes on CTS): RTS
//   follows EscapeCommFunction(SETRTS/CLRRTS) alone. DTR_CONTROL_ENABLE
//   raises DTR.
// - Devices that have no modem lines (pseudo-terminals) refuse SETRTS,
//   CLRRTS, SETDTR and CLRDTR: the call fails with ERROR_NOT_SUPPORTED and
//   nothing else changes.
// - COMMTIMEOUTS are kept per handle and applied by ReadFile and WriteFile as
//   poll deadlines: a read waits at most ReadTotalTimeoutMultiplier x n +
//   ReadTotalTimeoutConstant ms (and ReadIntervalTimeout between bytes) and
//   returns what came; MAXDWORD interval with zero totals returns at once
//   with what is queued. Until SetCommTimeouts is called a read returns what
//   has come, blocking for the first byte.
// - Transfers complete before ReadFile/WriteFile return, also with an
//   OVERLAPPED record (its event is set, InternalHigh holds the count), so
//   GetOverlappedResult never waits.
// - SetupComm and SetCommMask are accepted (the kernel's queues are used).
#pragma once

#include "win32/files.h"
#include "win32/types.h"

struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
using LPDCB = DCB*;

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

struct COMSTAT {
  DWORD fCtsHold : 1;
  DWORD fDsrHold : 1;
  DWORD fRlsdHold : 1;
  DWORD fXoffHold : 1;
  DWORD fXoffSent : 1;
  DWORD fEof : 1;
  DWORD fTxim : 1;
  DWORD fReserved : 25;
  DWORD cbInQue;
  DWORD cbOutQue;
};
using LPCOMSTAT = COMSTAT*;

// Parity codes.
constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;
// Stop-bit codes.
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;

constexpr DWORD DTR_CONTROL_DISABLE = 0;
constexpr DWORD DTR_CONTROL_ENABLE = 1;
constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_DISABLE = 0;
constexpr DWORD RTS_CONTROL_ENABLE = 1;
constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_TOGGLE = 3;

// PurgeComm flags.
constexpr DWORD PURGE_TXABORT = 0x0001;
constexpr DWORD PURGE_RXABORT = 0x0002;
constexpr DWORD PURGE_TXCLEAR = 0x0004;
constexpr DWORD PURGE_RXCLEAR = 0x0008;

// EscapeCommFunction codes.
constexpr DWORD SETXOFF = 1;
constexpr DWORD SETXON = 2;
constexpr DWORD SETRTS = 3;
constexpr DWORD CLRRTS = 4;
constexpr DWORD SETDTR = 5;
constexpr DWORD CLRDTR = 6;
constexpr DWORD SETBREAK = 8;
constexpr DWORD CLRBREAK = 9;

// SetCommMask events.
constexpr DWORD EV_RXCHAR = 0x0001;

// Line settings. GetCommState reports the device's current settings;
// SetCommState fails with ERROR_INVALID_PARAMETER for a zero baud rate, a
// byte size outside 5..8, a parity above 4 or a stop-bit code above 2, and
// changes nothing then.
BOOL GetCommState(HANDLE file, LPDCB dcb);
BOOL SetCommState(HANDLE file, LPDCB dcb);
BOOL GetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts);
BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts);
BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue);
BOOL SetCommMask(HANDLE file, DWORD mask);
// Discards queued input (RXCLEAR/RXABORT) and output (TXCLEAR/TXABORT).
BOOL PurgeComm(HANDLE file, DWORD flags);
// No line errors are reported (errors 0); status gives the queued counts.
BOOL ClearCommError(HANDLE file, LPDWORD errors, LPCOMSTAT status);
BOOL EscapeCommFunction(HANDLE file, DWORD function);
// The result of a transfer made with an OVERLAPPED record on any handle.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);

namespace vistrel::win32 {
// The RTS and DTR lines as the serial layer last set them on a port handle
// (for tests on devices without modem lines): bit 0 RTS, bit 1 DTR; false
// when the handle is no serial port.
bool commLineState(HANDLE file, DWORD& lines);
}  // namespace vistrel::win32
