// DrPTZ: the exported camera object of ORNOPTZ, one per camera on a serial
// line. A host makes one with the factory DrPTZ::NewPTZ(protocol id), gives
// it its record with SetInfo and calls its operations (or ExecuteCommand);
// it deletes the object through the virtual destructor.
//
// The order of the virtual operations is part of the interface; protocol
// classes append theirs after presetSquenceWait.
#pragma once

#include "ornoptz.h"

// Models one camera on a serial line as an abstract driver that a protocol class completes.
// Capability questions are answered by the object directly, while actions arrive either as method
// calls or as numeric codes through ExecuteCommand, which the table in ornoptz_ops.h pairs with
// methods. Most actions have a default body, but a concrete driver must supply BeginControl,
// EndControl, SetPreset, GotoPreset and the four stops. Drivers reach the line through the
// protected transfer methods, which give up once Cancel is set.
struct PTZ_COMMAND {
  int32_t command;
  int32_t param1;
  int32_t param2;
};
// Three 4-byte integers without padding. The record holds two parameters only, so a code that
// needs p3 or p4, such as 0xa8, has to go through the five-argument ExecuteCommand.
static_assert(sizeof(PTZ_COMMAND) == 12);

class ORNOPTZ_API DrPTZ {
 public:
  DrPTZ();
  DrPTZ(const DrPTZ& other);
  DrPTZ& operator=(const DrPTZ& other);

  // Slot 0: sets the cancel flag.
  virtual ~DrPTZ();
  virtual void Initialize();
  virtual bool NeedToInitialize();
  // The entry calls most of these questions directly on the host's thread, not through the command
  // ring, so an override must not assume that it runs on the channel's worker.
  virtual int NumPreset();
  virtual int NumPresetSequence();
  virtual int NumSensor();
  virtual bool HasAutoPan();
  virtual bool HasMultiScan();
  virtual bool IsSpeedAdjustable();
  virtual bool HasMoveToOrigin();
  virtual bool HasEscKey();
  virtual bool HasCtrlKey();
  virtual bool HasCameraOnOff();
  virtual bool HasPumpOnOff();
  virtual bool HasWiperOnOff();
  virtual bool HasLightOnOff();
  virtual bool HasAuxOnOff();
  virtual bool HasScanOnOff();
  virtual bool HasPatternOnOff();
  virtual bool HasTourOnOff();
  virtual bool HasMenuOnOff();
  virtual bool HasMenuEnter();
  virtual bool NeedMenuCommandWhenMenuOn();
  virtual bool HasSensorAssociation();
  virtual bool HasPresetDelete();
  virtual bool IsFixedNumPresetSequence();
  virtual bool IsPresetDwellIndependant();
  virtual bool CanSensorHasNoPreset();
  // Operation 1017 casts this to int, so a value above INT_MAX would not reach the host intact.
  virtual unsigned long MaxDwell();
  virtual unsigned long CommandRepeatTime();
  virtual void setRepeatTime();
  virtual void BeginControl() = 0;
  virtual void EndControl() = 0;
  virtual void SetPreset(int preset) = 0;
  // Reached by two codes: 0x5c from operation 1045, and 0x5e, the sequence step that only the
  // channel's worker runs. A change here therefore affects running sequences too.
  virtual void GotoPreset(int preset) = 0;
  // The entry derives pulse as a == 1, so a host passing 2 gets false. The same 2 posted as p1
  // with operation 1003 counts as true, because the worker tests p1 != 0.
  virtual void ZoomIn(bool pulse);
  virtual void ZoomOut(bool pulse);
  virtual void SpeedyZoomIn(int speed, bool pulse);
  virtual void SpeedyZoomOut(int speed, bool pulse);
  virtual void ZoomStop() = 0;
  virtual void FocusFar(bool pulse);
  virtual void FocusNear(bool pulse);
  virtual void SpeedyFocusFar(int speed, bool pulse);
  virtual void SpeedyFocusNear(int speed, bool pulse);
  virtual void FocusStop() = 0;
  virtual void IrisOpen(bool pulse);
  virtual void IrisClose(bool pulse);
  virtual void SpeedyIrisOpen(int speed, bool pulse);
  virtual void SpeedyIrisClose(int speed, bool pulse);
  virtual void IrisStop() = 0;
  virtual void MoveToN(bool pulse);
  virtual void MoveToNE(bool pulse);
  virtual void MoveToE(bool pulse);
  virtual void MoveToSE(bool pulse);
  virtual void MoveToS(bool pulse);
  virtual void MoveToSW(bool pulse);
  virtual void MoveToW(bool pulse);
  virtual void MoveToNW(bool pulse);
  // The eight plain moves with zoom have codes 0xa0 to 0xa7 but no operation number, and only
  // ExecuteCommand runs them.
  virtual void MoveToNZoom(bool pulse, bool zoomIn, int zoom);
  virtual void MoveToNEZoom(bool pulse, bool zoomIn, int zoom);
  virtual void MoveToEZoom(bool pulse, bool zoomIn, int zoom);
  virtual void MoveToSEZoom(bool pulse, bool zoomIn, int zoom);
  virtual void MoveToSZoom(bool pulse, bool zoomIn, int zoom);
  virtual void MoveToSWZoom(bool pulse, bool zoomIn, int zoom);
  virtual void MoveToWZoom(bool pulse, bool zoomIn, int zoom);
  virtual void MoveToNWZoom(bool pulse, bool zoomIn, int zoom);
  // The entry splits its signed argument c into direction and amount: a=5, b=1, c=-3 becomes speed
  // 5, pulse true, zoomIn false, zoom 3. A c of 0 gives zoomIn true with amount 0.
  virtual void SpeedyMoveToNZoom(int speed, bool pulse, bool zoomIn, int zoom);
  virtual void SpeedyMoveToNEZoom(int speed, bool pulse, bool zoomIn, int zoom);
  virtual void SpeedyMoveToEZoom(int speed, bool pulse, bool zoomIn, int zoom);
  virtual void SpeedyMoveToSEZoom(int speed, bool pulse, bool zoomIn, int zoom);
  virtual void SpeedyMoveToSZoom(int speed, bool pulse, bool zoomIn, int zoom);
  virtual void SpeedyMoveToSWZoom(int speed, bool pulse, bool zoomIn, int zoom);
  virtual void SpeedyMoveToWZoom(int speed, bool pulse, bool zoomIn, int zoom);
  virtual void SpeedyMoveToNWZoom(int speed, bool pulse, bool zoomIn, int zoom);
  virtual void Stop() = 0;
  virtual void SpeedyMoveToN(int speed, bool pulse);
  virtual void SpeedyMoveToNE(int speed, bool pulse);
  virtual void SpeedyMoveToE(int speed, bool pulse);
  virtual void SpeedyMoveToSE(int speed, bool pulse);
  virtual void SpeedyMoveToS(int speed, bool pulse);
  virtual void SpeedyMoveToSW(int speed, bool pulse);
  virtual void SpeedyMoveToW(int speed, bool pulse);
  virtual void SpeedyMoveToNW(int speed, bool pulse);
  virtual void DelPreset(int preset);
  virtual void OnNumberKey(int key);
  virtual void MenuUp();
  virtual void MenuRight();
  virtual void MenuDown();
  virtual void MenuLeft();
  virtual void MenuEnter();
  virtual void MenuOn();
  virtual void MenuOff();
  virtual void MenuEsc();
  virtual void SpecialMenuEnter();
  virtual void MenuReturn();
  virtual void CameraAllReset();
  virtual void MoveToOrigin();
  virtual void StartAutoPan(int n);
  // Operation 1088 picks this overload when a is -1 and the numbered one otherwise. A driver class
  // that overrides just one of the two hides the other for calls made through its own type; calls
  // through DrPTZ still find both.
  virtual void StartAutoPan();
  virtual void StopAutoPan(int n);
  virtual void StopAutoPan();
  virtual void StartPresetSequence(int n);
  virtual void StopPresetSequence();
  virtual void StartSensorAssociation();
  virtual void StopSensorAssociation();
  virtual void StartScan(int n);
  virtual void StartScan();
  // Unlike StopAutoPan, operation 1116 has no special case for -1 and passes it on as n.
  virtual void StopScan(int n);
  virtual void StopScan();
  virtual void StartTour(int n);
  virtual void StopTour(int n);
  virtual void StartPattern(int n);
  virtual void StopPattern(int n);
  // These four menu methods are run by ExecuteCommand only; the channel's worker does not run
  // their codes, even when operation 1003 posts them.
  virtual void TourMenu();
  virtual void PresetMenu();
  virtual void PatternMenu();
  virtual void ScanMenu();
  virtual void TurnOnCamera();
  virtual void TurnOnLight();
  virtual void TurnOnPump();
  virtual void TurnOnWiper();
  virtual void TurnOnAux();
  virtual void TurnOffCamera();
  virtual void TurnOffLight();
  virtual void TurnOffPump();
  virtual void TurnOffWiper();
  virtual void TurnOffAux();
  // Operation 1105 takes the output from a on an array channel; operation 1104 takes it from ch on
  // the standalone channel, so ch=3 there means output 3, not channel 3.
  virtual void TurnOnAlarmOut(int output);
  virtual void TurnOffAlarmOut(int output);
  virtual void SelfTestMode();
  virtual void TurnOnAux2();
  virtual void TurnOffAux2();
  virtual void ResetAlarm();
  virtual int GetPtzId();
  virtual void SetPtzId(int a, int b);
  virtual void setPtzTitle(char* title);
  virtual void onOffOSD(bool on, int n);
  virtual void ApplyPresetSequence(int n);
  virtual void ApplySensorAssociation(int n);
  virtual bool ReadSensor();
  virtual bool IsOK();
  virtual void Reset(bool* running);
  virtual void CheckRX();
  virtual void CheckVersion();
  virtual void OnBaudRateChanged();
  virtual bool IsLilin();
  virtual bool IsPresetStatus();
  virtual int GetPresetNumber();
  virtual int getNextPresetNumber();
  virtual bool isPresetSequenceStarted();
  virtual bool presetHasReachedDwellTime();
  // Last virtual slot of the base. Another virtual declared after it would take the slot where
  // protocol classes begin their own, and already built callers would reach the wrong method.
  virtual void presetSquenceWait(int ms);

  // The factory: null for an id without a class (negative, 73, above 88).
  static DrPTZ* NewPTZ(int protocol);
  // Replaces the process-wide serial port manager (a DrCommMan); the one in
  // use before is neither destroyed nor closed.
  static void SetCommMan(void* manager);

  int ID();
  void SetID(int id);
  int Speed();
  void SetSpeed(int speed);
  int ZoomSpeed();
  void SetZoomSpeed(int speed);
  // Gives access to the record itself, not a copy, so a caller can change it in place. Operation
  // 1040 copies all 2188 bytes from here.
  PTZ_INFO128& Info();
  void SetInfo(PTZ_INFO128& info);
  void SetCtrlOn(bool on);
  bool IsCtrlOn() const;
  void SetLastCmd(int cmd);
  int LastCmd() const { return m_nLastCmd; }
  // While set, transfers stop and report failure; may be called from
  // another thread.
  void Cancel(bool cancel);
  // Parameters are read by the form of the code in the table: (0xa0, 1, 0, 4, 0) has form
  // MOVE_ZOOM and means MoveToNZoom(true, false, 4).
  void ExecuteCommand(int cmd, int p1, int p2, int p3, int p4);
  void ExecuteCommand(PTZ_COMMAND& command);
  void ExecuteCommand(int cmd, int p1);
  void ApplyAllPresetSequence();
  void ApplyAllSensorAssociation();
  bool TimeReceive(char* buffer, int n, int ms);

 protected:
  void Begin();
  void End();
  // A false result can also mean that Cancel is set, so a driver that repeats until success must
  // check Cancelled() as well.
  bool Send(char* data, int n);
  bool SendForHalfDuplex(char* data, int n);
  bool Receive(char* buffer, int n);
  bool ReceiveForHalfDuplex(unsigned char* buffer, int n);
  void Clear();
  // Sleeps on the library's clock (replaceable for tests).
  static void Pause(unsigned ms);
  bool Cancelled() const;

  bool m_bCtrlOn;
  int m_nMovePulse;
  int m_nZoomPulse;
  int m_nFocusPulse;
  int m_nIrisPulse;
  int m_nBegin;
  int m_nStatus;
  bool m_bCancel;
  int m_nSpeed;
  int m_nZoomSpeed;
  bool m_bMoveZoom;
  PTZ_INFO128 m_info;
  int m_nLastBaud;
  int m_nSeqIndex;
  bool m_bSeqStarted;
  int m_nDwell;
  int m_nLastCmd;

 private:
  bool ReceiveWithin(char* buffer, int n, int ms);
  // A call through a pointer to a virtual member still dispatches to the driver's override. The
  // type fits plain methods such as ZoomIn or MoveToN, but not the moves with zoom, which take
  // three arguments.
  void SpeedStep(int speed, bool pulse, void (DrPTZ::*plain)(bool));
  bool ElmoRule(int code, int& speed);
};
