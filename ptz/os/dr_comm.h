// The serial port layer: a process-wide manager of 32 ports and one DrComm
// per port. Ports open on first use (port index 0 is COM1) and stay open.
//
// Manager and port objects may be handed in by a host (DrPTZ::SetCommMan)
// and are then shared by address: the fields below, in this order, are
// their layout.
//
// Line-setting indices outside their tables (baud 0..13, parity 0..4, data
// bits 0..1, stop bits 0..1) are refused: ApplySettings and SetBaudOverride
// then change nothing.
#pragma once

#include "drcore/dr_mutex.h"
#include "win32/files.h"
#include "win32/types.h"

struct DrCommSettings {
  int baud = 5;      // row of the baud table (9600)
  int parity = 0;    // none, odd, even, mark, space
  int dataBits = 1;  // 7, 8
  int stopBits = 0;  // one, two
  int transmitMode = 0;  // 1: hold RTS for the frame time after a write

  bool Valid() const;
};

class DrComm {
 public:
  static constexpr int kBaudRows = 14;
  static const DWORD kBaudTable[kBaudRows];
  static const BYTE kParityTable[5];
  static const BYTE kDataBitsTable[2];
  static const BYTE kStopBitsTable[2];
  static constexpr DWORD kQueueSize = 4192;

  DrComm();
  virtual ~DrComm();
  DrComm(const DrComm&) = delete;
  DrComm& operator=(const DrComm&) = delete;

  bool IsOpen() const;
  void SetPort(int index);
  int PortIndex() const { return m_nPort; }
  bool Open();
  bool OpenOverlapped();
  void Close();
  void CloseOverlapped();
  void ApplySettings(const DrCommSettings& settings);
  void ApplySettingsOverlapped(const DrCommSettings& settings);
  void SetBaudOverride(int baudIndex);
  void ClearBaudOverride();
  void SetReadTimeout(int ms);
  void SetTimeoutsOverlapped(int ms);
  unsigned Write(const char* data, unsigned n);
  unsigned WriteOverlapped(const char* data, unsigned n);
  unsigned Read(char* buffer, unsigned n);
  unsigned ReadOverlapped(char* buffer, unsigned n);
  void Recover();

  const DrCommSettings& Settings() const { return m_settings; }
  void SetTransmitMode(int mode) { m_settings.transmitMode = mode; }
  int BaudOverride() const { return m_nBaudOverride; }
  int PreviousBaud() const { return m_nPrevBaud; }
  DrMutex& Lock() { return m_lock; }
  bool IsOverlapped() const { return m_bOverlapped; }
  // "COM%d" below 10, "\\.\COM%02d" from 10 up; empty for a negative index.
  static void PortName(int index, char* name, size_t size);

 private:
  DWORD BaudInUse() const;
  void ProgramTimeouts();
  void ProgramLine(bool overlapped);
  void ReleaseEvents();
  // Closes the handle; the plain close also drops DTR.
  void CloseWith(bool dropDtr);
  unsigned FinishOverlapped(OVERLAPPED& record, BOOL ok, DWORD done);

  int m_nPort;
  DrCommSettings m_settings;
  DrMutex m_lock;
  int m_nBaudOverride;
  int m_nPrevBaud;
  int m_nTimeout;
  OVERLAPPED m_ovRead;
  OVERLAPPED m_ovWrite;
  bool m_bOverlapped;
  HANDLE m_hPort;
};

class DrCommMan {
 public:
  static constexpr int kPorts = 32;

  DrCommMan();
  virtual ~DrCommMan();
  DrCommMan(const DrCommMan&) = delete;
  DrCommMan& operator=(const DrCommMan&) = delete;

  // The current manager: the one handed in last, or else the library's own,
  // created once on first use.
  static DrCommMan* Instance();
  static void SetCurrent(DrCommMan* manager);

  // Null outside 0 <= index < number of ports.
  DrComm* Port(int index);
  int Count() const { return m_nPorts; }

 private:
  DrComm* m_pPorts;
  int m_nPorts;
};
