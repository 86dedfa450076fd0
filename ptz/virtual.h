// DrPTZ_Virtual: the controller of one camera channel. Callers post
// commands into its ring; its worker thread runs them on the channel's
// protocol object, re-sends continuous moves at the protocol's repeat
// interval and does the protocol's idle work (sensor reads, receiver checks,
// resets).
#pragma once

#include "catalogue.h"
#include "drcore/drcore.h"
#include "drptz.h"
#include "operations.h"

struct PTZ_QUEUED_COMMAND {
  int32_t cmd;
  int32_t p1;
  int32_t p2;
  int32_t p3;
  int32_t p4;
};
static_assert(sizeof(PTZ_QUEUED_COMMAND) == 20);

class DrPTZ_Virtual : public DrThread {
 public:
  static constexpr int kRing = 100;

  DrPTZ_Virtual();
  ~DrPTZ_Virtual() override;

  void StopThread() override;
  int Run(int) override;

  virtual void ConfigureNone(bool enable);
  virtual void Configure(PTZ_INFO128& info, bool enable);
  virtual void SetEnabled(bool enable);
  virtual void Start();
  virtual void SetPreset(int n) { PostCommand(ptz::CMD_SET_PRESET, n); }
  virtual void GotoPreset(int n) { PostCommand(ptz::CMD_GOTO_PRESET, n); }
  virtual void DelPreset(int n) { PostCommand(ptz::CMD_DEL_PRESET, n); }
  virtual void ZoomIn(bool pulse) { PostCommand(ptz::CMD_ZOOM_IN, pulse); }
  virtual void ZoomOut(bool pulse) { PostCommand(ptz::CMD_ZOOM_OUT, pulse); }
  virtual void SpeedyZoomIn(int speed, bool pulse);
  virtual void SpeedyZoomOut(int speed, bool pulse);
  virtual void ZoomStop() { PostCommand(ptz::CMD_ZOOM_STOP, 0); }
  virtual void FocusFar(bool pulse) { PostCommand(ptz::CMD_FOCUS_FAR, pulse); }
  virtual void FocusNear(bool pulse) { PostCommand(ptz::CMD_FOCUS_NEAR, pulse); }
  virtual void SpeedyFocusFar(int speed, bool pulse);
  virtual void SpeedyFocusNear(int speed, bool pulse);
  virtual void FocusStop() { PostCommand(ptz::CMD_FOCUS_STOP, 0); }
  virtual void IrisOpen(bool pulse) { PostCommand(ptz::CMD_IRIS_OPEN, pulse); }
  virtual void IrisClose(bool pulse) { PostCommand(ptz::CMD_IRIS_CLOSE, pulse); }
  virtual void SpeedyIrisOpen(int speed, bool pulse);
  virtual void SpeedyIrisClose(int speed, bool pulse);
  virtual void IrisStop() { PostCommand(ptz::CMD_IRIS_STOP, 0); }
  // dir 0..7: N, NE, E, SE, S, SW, W, NW.
  void Move(int dir, bool pulse) { PostCommand(ptz::CMD_MOVE_N + dir, pulse); }
  void SpeedyMove(int dir, int speed, bool pulse);
  void SpeedyMoveZoom(int dir, int speed, bool pulse, bool zoomIn, int zoom);
  virtual void MoveToN(bool pulse) { Move(0, pulse); }
  virtual void SpeedyMoveToN(int speed, bool pulse) { SpeedyMove(0, speed, pulse); }
  virtual void MoveToNE(bool pulse) { Move(1, pulse); }
  virtual void SpeedyMoveToNE(int speed, bool pulse) { SpeedyMove(1, speed, pulse); }
  virtual void MoveToE(bool pulse) { Move(2, pulse); }
  virtual void SpeedyMoveToE(int speed, bool pulse) { SpeedyMove(2, speed, pulse); }
  virtual void MoveToSE(bool pulse) { Move(3, pulse); }
  virtual void SpeedyMoveToSE(int speed, bool pulse) { SpeedyMove(3, speed, pulse); }
  virtual void MoveToS(bool pulse) { Move(4, pulse); }
  virtual void SpeedyMoveToS(int speed, bool pulse) { SpeedyMove(4, speed, pulse); }
  virtual void MoveToSW(bool pulse) { Move(5, pulse); }
  virtual void SpeedyMoveToSW(int speed, bool pulse) { SpeedyMove(5, speed, pulse); }
  virtual void MoveToW(bool pulse) { Move(6, pulse); }
  virtual void SpeedyMoveToW(int speed, bool pulse) { SpeedyMove(6, speed, pulse); }
  virtual void MoveToNW(bool pulse) { Move(7, pulse); }
  virtual void SpeedyMoveToNW(int speed, bool pulse) { SpeedyMove(7, speed, pulse); }
  virtual void SpeedyMoveToNZoom(int speed, bool pulse, bool zoomIn, int zoom) {
    SpeedyMoveZoom(0, speed, pulse, zoomIn, zoom);
  }
  virtual void SpeedyMoveToNEZoom(int speed, bool pulse, bool zoomIn, int zoom) {
    SpeedyMoveZoom(1, speed, pulse, zoomIn, zoom);
  }
  virtual void SpeedyMoveToEZoom(int speed, bool pulse, bool zoomIn, int zoom) {
    SpeedyMoveZoom(2, speed, pulse, zoomIn, zoom);
  }
  virtual void SpeedyMoveToSEZoom(int speed, bool pulse, bool zoomIn, int zoom) {
    SpeedyMoveZoom(3, speed, pulse, zoomIn, zoom);
  }
  virtual void SpeedyMoveToSZoom(int speed, bool pulse, bool zoomIn, int zoom) {
    SpeedyMoveZoom(4, speed, pulse, zoomIn, zoom);
  }
  virtual void SpeedyMoveToSWZoom(int speed, bool pulse, bool zoomIn, int zoom) {
    SpeedyMoveZoom(5, speed, pulse, zoomIn, zoom);
  }
  virtual void SpeedyMoveToWZoom(int speed, bool pulse, bool zoomIn, int zoom) {
    SpeedyMoveZoom(6, speed, pulse, zoomIn, zoom);
  }
  virtual void SpeedyMoveToNWZoom(int speed, bool pulse, bool zoomIn, int zoom) {
    SpeedyMoveZoom(7, speed, pulse, zoomIn, zoom);
  }
  virtual void TurnOnCamera() { PostCommand(ptz::CMD_TURN_ON_CAMERA, 0); }
  virtual void TurnOnLight() { PostCommand(ptz::CMD_TURN_ON_LIGHT, 0); }
  virtual void TurnOnPump() { PostCommand(ptz::CMD_TURN_ON_PUMP, 0); }
  virtual void TurnOnWiper() { PostCommand(ptz::CMD_TURN_ON_WIPER, 0); }
  virtual void TurnOnAux() { PostCommand(ptz::CMD_TURN_ON_AUX, 0); }
  virtual void TurnOffCamera() { PostCommand(ptz::CMD_TURN_OFF_CAMERA, 0); }
  virtual void TurnOffLight() { PostCommand(ptz::CMD_TURN_OFF_LIGHT, 0); }
  virtual void TurnOffPump() { PostCommand(ptz::CMD_TURN_OFF_PUMP, 0); }
  virtual void TurnOffWiper() { PostCommand(ptz::CMD_TURN_OFF_WIPER, 0); }
  virtual void TurnOffAux() { PostCommand(ptz::CMD_TURN_OFF_AUX, 0); }
  virtual void SelfTestMode() { PostCommand(ptz::CMD_SELF_TEST, 0); }
  virtual void MenuUp() { PostCommand(ptz::CMD_MENU_UP, 0); }
  virtual void MenuRight() { PostCommand(ptz::CMD_MENU_RIGHT, 0); }
  virtual void MenuDown() { PostCommand(ptz::CMD_MENU_DOWN, 0); }
  virtual void MenuLeft() { PostCommand(ptz::CMD_MENU_LEFT, 0); }
  virtual void MenuEnter() { PostCommand(ptz::CMD_MENU_ENTER, 0); }
  virtual void MenuOn() { PostCommand(ptz::CMD_MENU_ON, 0); }
  virtual void MenuOff() { PostCommand(ptz::CMD_MENU_OFF, 0); }
  virtual void MenuEsc() { PostCommand(ptz::CMD_MENU_ESC, 0); }
  virtual void Stop() { PostCommand(ptz::CMD_STOP, 0); }
  virtual void MoveToOrigin() { PostCommand(ptz::CMD_MOVE_TO_ORIGIN, 0); }
  virtual void StartAutoPan(int n) { PostCommand(ptz::CMD_START_AUTO_PAN, n); }
  virtual void StartAutoPan() { PostCommand(ptz::CMD_START_AUTO_PAN, 0); }
  virtual void StopAutoPan(int n) { PostCommand(ptz::CMD_STOP_AUTO_PAN, n); }
  virtual void StopAutoPan() { PostCommand(ptz::CMD_STOP_AUTO_PAN, 0); }
  virtual void StartPresetSequence(int n) { PostCommand(ptz::CMD_START_PRESET_SEQUENCE, n); }
  virtual void StopPresetSequence() { PostCommand(ptz::CMD_STOP_PRESET_SEQUENCE, 0); }
  virtual void StartSensorAssociation() { PostCommand(ptz::CMD_START_SENSOR_ASSOCIATION, 0); }
  virtual void StopSensorAssociation() { PostCommand(ptz::CMD_STOP_SENSOR_ASSOCIATION, 0); }
  virtual void SetSpeed(int speed) { PostCommand(ptz::CMD_SET_SPEED, speed); }
  virtual void StartScan(int n) { PostCommand(ptz::CMD_START_SCAN, n); }
  virtual void StartScan() { PostCommand(ptz::CMD_START_SCAN, 0); }
  virtual void StopScan(int n) { PostCommand(ptz::CMD_STOP_SCAN, n); }
  virtual void StopScan() { PostCommand(ptz::CMD_STOP_SCAN, 0); }
  virtual void StartPattern(int n) { PostCommand(ptz::CMD_START_PATTERN, n); }
  virtual void StopPattern(int n) { PostCommand(ptz::CMD_STOP_PATTERN, n); }
  virtual void StartTour(int n) { PostCommand(ptz::CMD_START_TOUR, n); }
  virtual void StopTour(int n) { PostCommand(ptz::CMD_STOP_TOUR, n); }
  virtual void TurnOnAlarmOut(int n) { PostCommand(ptz::CMD_TURN_ON_ALARM_OUT, n); }
  virtual void TurnOffAlarmOut(int n) { PostCommand(ptz::CMD_TURN_OFF_ALARM_OUT, n); }
  virtual void ApplyPresetSequence(int n) { PostCommand(ptz::CMD_APPLY_PRESET_SEQUENCE, n); }
  virtual void ApplyAllPresetSequence() { PostCommand(ptz::CMD_APPLY_ALL_PRESET_SEQUENCE, 0); }
  virtual void ApplySensorAssociation(int n) { PostCommand(ptz::CMD_APPLY_SENSOR_ASSOCIATION, n); }
  virtual void ApplyAllSensorAssociation() { PostCommand(ptz::CMD_APPLY_ALL_SENSOR_ASSOCIATION, 0); }
  virtual bool ReadSensorValue();
  virtual void SetCtrlOn(bool on) { PostCommand(ptz::CMD_SET_CTRL_ON, on); }
  virtual bool IsCtrlOn();
  virtual void OnNumberKey(int key) { PostCommand(ptz::CMD_NUMBER_KEY, key); }
  virtual void PostCommand(int cmd, int p1, int p2, int p3, int p4);
  virtual void PostCommand(int cmd, int p1) { PostCommand(cmd, p1, -1, -1, 0); }
  virtual void SetCommMan(void* manager) { DrPTZ::SetCommMan(manager); }
  virtual int Speed();
  virtual void Shutdown();

  // Runs one command on the protocol object; the worker's, with the device
  // lock held and a protocol object present.
  void Execute(int cmd, int p1, int p2, int p3, int p4);

  // For the operation entry: questions go straight to the protocol object
  // (null when there is none).
  DrPTZ* Protocol() { return m_pPTZ; }
  const PTZ_PROTOCOL_INFO* Catalogue() const { return m_catalogue; }
  int CatalogueCount() const { return m_nCatalogue; }
  bool RingEmpty() const;
  bool Enabled() const { return DrReadFlag(&m_bEnabled); }
  bool RepeatFlag() const { return m_bRepeat; }
  DrMutex& DeviceLock() { return m_deviceLock; }

 private:
  int ReadIndex() const;
  int WriteIndex() const;
  bool RunSequenceStep();

  PTZ_QUEUED_COMMAND m_ring[kRing];
  PTZ_QUEUED_COMMAND m_current;
  int m_nRead;
  int m_nWrite;
  DrEvent m_wake;
  DrPTZ* m_pPTZ;
  bool m_bSensor;
  DWORD m_dwLastSensor;
  bool m_bSensorRequested;
  DWORD m_dwLastCheck;
  bool m_bRepeat;
  DrMutex m_queueLock;
  DrMutex m_deviceLock;
  // Guards only the protocol object's replacement, so that a stop can
  // cancel a command that holds the device lock. Taken after the device lock.
  DrMutex m_objectLock;
  bool m_bEnabled;
  int m_nCatalogue;
  PTZ_PROTOCOL_INFO m_catalogue[ptz::kCatalogueSize];
};
