// DrPTZ_Virtual: the controller of one camera channel. Callers post
// commands into its ring; its worker thread runs them on the channel's
// protocol object, re-sends continuous moves at the protocol's repeat
// interval and does the protocol's idle work (sensor reads, receiver checks,
// resets).
#pragma once

#include "catalogue.h"
#include "drcore/drcore.h"
#include "drptz.h"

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
  virtual void SetPreset(int n) { PostCommand(0x5a, n); }
  virtual void GotoPreset(int n) { PostCommand(0x5c, n); }
  virtual void DelPreset(int n) { PostCommand(0x5b, n); }
  virtual void ZoomIn(bool pulse) { PostCommand(0x02, pulse); }
  virtual void ZoomOut(bool pulse) { PostCommand(0x03, pulse); }
  virtual void SpeedyZoomIn(int speed, bool pulse);
  virtual void SpeedyZoomOut(int speed, bool pulse);
  virtual void ZoomStop() { PostCommand(0x04, 0); }
  virtual void FocusFar(bool pulse) { PostCommand(0x05, pulse); }
  virtual void FocusNear(bool pulse) { PostCommand(0x06, pulse); }
  virtual void SpeedyFocusFar(int speed, bool pulse);
  virtual void SpeedyFocusNear(int speed, bool pulse);
  virtual void FocusStop() { PostCommand(0x07, 0); }
  virtual void IrisOpen(bool pulse) { PostCommand(0x08, pulse); }
  virtual void IrisClose(bool pulse) { PostCommand(0x09, pulse); }
  virtual void SpeedyIrisOpen(int speed, bool pulse);
  virtual void SpeedyIrisClose(int speed, bool pulse);
  virtual void IrisStop() { PostCommand(0x0a, 0); }
  // dir 0..7: N, NE, E, SE, S, SW, W, NW.
  void Move(int dir, bool pulse) { PostCommand(0x0b + dir, pulse); }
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
  virtual void TurnOnCamera() { PostCommand(0x34, 0); }
  virtual void TurnOnLight() { PostCommand(0x32, 0); }
  virtual void TurnOnPump() { PostCommand(0x36, 0); }
  virtual void TurnOnWiper() { PostCommand(0x38, 0); }
  virtual void TurnOnAux() { PostCommand(0x3a, 0); }
  virtual void TurnOffCamera() { PostCommand(0x35, 0); }
  virtual void TurnOffLight() { PostCommand(0x33, 0); }
  virtual void TurnOffPump() { PostCommand(0x37, 0); }
  virtual void TurnOffWiper() { PostCommand(0x39, 0); }
  virtual void TurnOffAux() { PostCommand(0x3b, 0); }
  virtual void SelfTestMode() { PostCommand(0x3e, 0); }
  virtual void MenuUp() { PostCommand(0x7a, 0); }
  virtual void MenuRight() { PostCommand(0x7c, 0); }
  virtual void MenuDown() { PostCommand(0x7b, 0); }
  virtual void MenuLeft() { PostCommand(0x7d, 0); }
  virtual void MenuEnter() { PostCommand(0x7e, 0); }
  virtual void MenuOn() { PostCommand(0x78, 0); }
  virtual void MenuOff() { PostCommand(0x79, 0); }
  virtual void MenuEsc() { PostCommand(0x7f, 0); }
  virtual void Stop() { PostCommand(0x13, 0); }
  virtual void MoveToOrigin() { PostCommand(0x46, 0); }
  virtual void StartAutoPan(int n) { PostCommand(0x47, n); }
  virtual void StartAutoPan() { PostCommand(0x47, 0); }
  virtual void StopAutoPan(int n) { PostCommand(0x48, n); }
  virtual void StopAutoPan() { PostCommand(0x48, 0); }
  virtual void StartPresetSequence(int n) { PostCommand(0x5f, n); }
  virtual void StopPresetSequence() { PostCommand(0x60, 0); }
  virtual void StartSensorAssociation() { PostCommand(0x6e, 0); }
  virtual void StopSensorAssociation() { PostCommand(0x6f, 0); }
  virtual void SetSpeed(int speed) { PostCommand(0x1e, speed); }
  virtual void StartScan(int n) { PostCommand(0x49, n); }
  virtual void StartScan() { PostCommand(0x49, 0); }
  virtual void StopScan(int n) { PostCommand(0x4a, n); }
  virtual void StopScan() { PostCommand(0x4a, 0); }
  virtual void StartPattern(int n) { PostCommand(0x4b, n); }
  virtual void StopPattern(int n) { PostCommand(0x4c, n); }
  virtual void StartTour(int n) { PostCommand(0x4d, n); }
  virtual void StopTour(int n) { PostCommand(0x4e, n); }
  virtual void TurnOnAlarmOut(int n) { PostCommand(0x3c, n); }
  virtual void TurnOffAlarmOut(int n) { PostCommand(0x3d, n); }
  virtual void ApplyPresetSequence(int n) { PostCommand(0x61, n); }
  virtual void ApplyAllPresetSequence() { PostCommand(0x62, 0); }
  virtual void ApplySensorAssociation(int n) { PostCommand(0x70, n); }
  virtual void ApplyAllSensorAssociation() { PostCommand(0x71, 0); }
  virtual bool ReadSensorValue();
  virtual void SetCtrlOn(bool on) { PostCommand(0x81, on); }
  virtual bool IsCtrlOn();
  virtual void OnNumberKey(int key) { PostCommand(0x80, key); }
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
