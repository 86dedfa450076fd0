// ITA MPC-2 pan/tilt receivers: ASCII frames between STX and ETX, with no
// address and no check: 02 '2' letter speed-digit 03 for movements and
// zoom, 02 '1' letter 03 for the other commands. Four straight moves, zoom,
// iris, home and one preset store and recall. Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_MPC_2 : public DrPTZ {
 public:
  DrPTZ_MPC_2();
  ~DrPTZ_MPC_2() override;

  bool IsSpeedAdjustable() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}
  void ZoomStop() override {}
  void FocusStop() override {}

  void MoveToN(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToE(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomIn(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void MoveToOrigin() override;
  // The receiver keeps one preset: the number is not sent.
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void Stop() override;
  void IrisStop() override { Stop(); }

  // Bytes 1 to 3 of the movement form: '2', the letter, the speed digit.
  virtual void SetMoveCommand(char command);
  // Bytes 1 and 2 of the short form: '1', the letter.
  virtual void SetCommand(char command);

 protected:
  void BeginFrame();
  // ETX at byte n; bytes 0 to n go out in the bracket BeginFrame opened.
  void SendFrame(int n);
  // 0 to 5 from the speed field (0 for values outside 0 to 15).
  int SpeedCode();
  void MoveFrame(char command);
  void ShortFrame(char command);

  unsigned char m_frame[5];
};
