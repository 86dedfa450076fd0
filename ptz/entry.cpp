// RunPTZOperation: the flat operation entry over the channel array and the
// standalone channel.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "entry.h"
#include "ornoptz.h"
#include "virtual.h"
#include "windows.h"

namespace {

DrPTZ_Virtual* g_ptzChannels = nullptr;
int g_ptzCount = 0;

// Built when the library is loaded and destroyed when it is unloaded; at
// unload the workers of a channel array still present are stopped and
// joined as well, so that no thread runs on into unloaded code.
struct SetupChannel {
  DrPTZ_Virtual channel;
  ~SetupChannel() { ptz::StopChannelsAtUnload(); }
} g_ptzSetupChannel;

// The workers use the platform's clock and handles, whose own static
// objects go at exit or unload in reverse order of their making; some are
// made after this file's. A handler registered at the first operation runs
// before any of them goes, and stops every worker (the standalone channel's
// too) while all they use still exists.
void StopAllWorkers() {
  ptz::StopChannelsAtUnload();
  DrPTZ_Virtual& setup = g_ptzSetupChannel.channel;
  setup.StopThread();
  setup.Join();
  while (setup.IsAlive()) Sleep(1);
}

DrPTZ_Virtual* Channel(int ch) {
  if (!g_ptzChannels || ch < 0 || ch >= g_ptzCount) return nullptr;
  return &g_ptzChannels[ch];
}

void DeleteChannels() {
  delete[] g_ptzChannels;
  g_ptzChannels = nullptr;
  g_ptzCount = 0;
}

int Answer(bool value) { return value ? 1 : 0; }

// A question asked of the channel's protocol object; 0 without one.
template <class F>
int Ask(int ch, F question) {
  DrPTZ_Virtual* channel = Channel(ch);
  if (!channel) return 0;
  DrPTZ* p = channel->Protocol();
  return p ? question(*p) : 0;
}

}  // namespace

namespace ptz {
void StopChannelsAtUnload() {
  for (int i = 0; i < g_ptzCount; ++i) {
    g_ptzChannels[i].StopThread();
    g_ptzChannels[i].Join();
    while (g_ptzChannels[i].IsAlive()) Sleep(1);
  }
}

DrPTZ_Virtual* ChannelForTest(int ch) { return ch == -1 ? &g_ptzSetupChannel.channel : Channel(ch); }
}  // namespace ptz

extern "C" int RunPTZOperation(int op, int ch, int a, int b, int c, intptr_t d, void* out) {
  if (op < 1000 || op > 1144) return 0;
  static const bool stopAtExit = std::atexit(&StopAllWorkers) == 0;
  (void)stopAtExit;
  DrPTZ_Virtual& setup = g_ptzSetupChannel.channel;

  // Operations that need no channel of the array.
  switch (op) {
    case 1000:
      DeleteChannels();
      if (ch > 0) {
        g_ptzChannels = new (std::nothrow) DrPTZ_Virtual[ch];
        if (g_ptzChannels) g_ptzCount = ch;
      }
      return 0;
    case 1001:
    case 1009:
      return 0;
    case 1002:
      DeleteChannels();
      return 0;
    case 1010:
      return 1;
    case 1013:
      return setup.CatalogueCount();
    case 1039:
      DrPTZ::SetCommMan(reinterpret_cast<void*>(d));
      return 1;
    case 1041: {
      if (!d) return 0;
      PTZ_INFO128 info;
      std::memcpy(&info, reinterpret_cast<const void*>(d), sizeof info);
      setup.Configure(info, ch == 1);
      return 1;
    }
    case 1104:
      setup.TurnOnAlarmOut(ch);
      return 1;
    case 1106:
      setup.TurnOffAlarmOut(ch);
      return 1;
    case 1133:
      for (int i = 0; i < g_ptzCount; ++i)
        if (!g_ptzChannels[i].RingEmpty()) return 0;
      return 1;
    case 1144:
      for (int i = 0; i < g_ptzCount; ++i) g_ptzChannels[i].Shutdown();
      return 1;
    default:
      break;
  }
  if (op >= 1052 && op <= 1059) return 0;

  DrPTZ_Virtual* channel = Channel(ch);
  if (!channel) return 0;
  DrPTZ_Virtual& v = *channel;

  if (op >= 1070 && op <= 1085) {
    const int dir = (op - 1070) / 2;
    if ((op - 1070) % 2 == 0) v.Move(dir, a == 1);
    else v.SpeedyMove(dir, a, b == 1);
    return 1;
  }
  if (op >= 1136 && op <= 1143) {
    const int zoom = std::abs(c);
    if (op == 1138) {
      char trace[64];
      std::snprintf(trace, sizeof trace, "[%d],[%d]\n", a, zoom);
      OutputDebugStringA(trace);
    }
    v.SpeedyMoveZoom(op - 1136, a, b == 1, c >= 0, zoom);
    return 1;
  }

  switch (op) {
    case 1003: v.PostCommand(a, b, c, -1, 0); return 0;
    case 1004: return Ask(ch, [](DrPTZ& p) { return Answer(p.NeedMenuCommandWhenMenuOn()); });
    case 1005: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasScanOnOff()); });
    case 1006: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasPresetDelete()); });
    case 1007: return Answer(v.ReadSensorValue());
    case 1008: v.ConfigureNone(a == 1); return 0;
    case 1011: {
      if (!out || a < 0 || a >= v.CatalogueCount()) return 0;
      std::memcpy(out, &v.Catalogue()[a], sizeof(PTZ_PROTOCOL_INFO));
      return 1;
    }
    case 1012: return v.CatalogueCount();
    case 1014: return Ask(ch, [](DrPTZ& p) { return Answer(p.CanSensorHasNoPreset()); });
    case 1015: return Ask(ch, [](DrPTZ& p) { return p.NumSensor(); });
    case 1016: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasSensorAssociation()); });
    case 1017: return Ask(ch, [](DrPTZ& p) { return static_cast<int>(p.MaxDwell()); });
    case 1018: return Ask(ch, [](DrPTZ& p) { return p.NumPreset(); });
    case 1019: return Ask(ch, [](DrPTZ& p) { return Answer(p.IsFixedNumPresetSequence()); });
    case 1020: return Ask(ch, [](DrPTZ& p) { return Answer(p.IsPresetDwellIndependant()); });
    case 1021: return Ask(ch, [](DrPTZ& p) { return p.NumPresetSequence(); });
    case 1022: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasCtrlKey()); });
    case 1023: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasEscKey()); });
    case 1024: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasMenuOnOff()); });
    case 1025: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasAuxOnOff()); });
    case 1026: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasWiperOnOff()); });
    case 1027: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasPumpOnOff()); });
    case 1028: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasLightOnOff()); });
    case 1029: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasCameraOnOff()); });
    case 1030: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasTourOnOff()); });
    case 1031: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasPatternOnOff()); });
    case 1032: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasMultiScan()); });
    case 1033: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasAutoPan()); });
    case 1034: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasMoveToOrigin()); });
    case 1035: return Ask(ch, [](DrPTZ& p) { return Answer(p.IsSpeedAdjustable()); });
    case 1036: return Ask(ch, [](DrPTZ& p) { return Answer(p.IsLilin()); });
    case 1037: return Ask(ch, [](DrPTZ& p) { return Answer(p.IsPresetStatus()); });
    case 1038: return Ask(ch, [](DrPTZ& p) { return p.GetPresetNumber(); });
    case 1040: {
      DrPTZ* p = v.Protocol();
      if (!p || !out) return 0;
      std::memcpy(out, &p->Info(), sizeof(PTZ_INFO128));
      return 1;
    }
    case 1042: {
      if (!d) return 0;
      PTZ_INFO128 info;
      std::memcpy(&info, reinterpret_cast<const void*>(d), sizeof info);
      v.Configure(info, a == 1);
      return 1;
    }
    case 1043: v.SetPreset(a); return 1;
    case 1044: v.DelPreset(a); return 1;
    case 1045: v.GotoPreset(a); return 1;
    case 1046: v.ZoomIn(a == 1); return 1;
    case 1047: v.SpeedyZoomIn(a, b == 1); return 1;
    case 1048: v.ZoomOut(a == 1); return 1;
    case 1049: v.SpeedyZoomOut(a, b == 1); return 1;
    case 1050: v.ZoomStop(); return 1;
    case 1051: return Ask(ch, [](DrPTZ& p) { return Answer(p.HasMenuEnter()); });
    case 1060: v.FocusFar(a == 1); return 1;
    case 1061: v.SpeedyFocusFar(a, b == 1); return 1;
    case 1062: v.FocusNear(a == 1); return 1;
    case 1063: v.SpeedyFocusNear(a, b == 1); return 1;
    case 1064: v.FocusStop(); return 1;
    case 1065: v.IrisOpen(a == 1); return 1;
    case 1066: v.SpeedyIrisOpen(a, b == 1); return 1;
    case 1067: v.IrisClose(a == 1); return 1;
    case 1068: v.SpeedyIrisClose(a, b == 1); return 1;
    case 1069: v.IrisStop(); return 1;
    case 1086: v.Stop(); return 1;
    case 1087: v.MoveToOrigin(); return 1;
    case 1088:
      if (a == -1) v.StartAutoPan();
      else v.StartAutoPan(a);
      return 1;
    case 1089:
      if (a == -1) v.StopAutoPan();
      else v.StopAutoPan(a);
      return 1;
    case 1090: v.StartPresetSequence(a); return 1;
    case 1091: v.StopPresetSequence(); return 1;
    case 1092: v.StartSensorAssociation(); return 1;
    case 1093: v.StopSensorAssociation(); return 1;
    case 1094: v.TurnOnCamera(); return 1;
    case 1095: v.TurnOnLight(); return 1;
    case 1096: v.TurnOnPump(); return 1;
    case 1097: v.TurnOnWiper(); return 1;
    case 1098: v.TurnOnAux(); return 1;
    case 1099: v.TurnOffCamera(); return 1;
    case 1100: v.TurnOffLight(); return 1;
    case 1101: v.TurnOffPump(); return 1;
    case 1102: v.TurnOffWiper(); return 1;
    case 1103: v.TurnOffAux(); return 1;
    case 1105: v.TurnOnAlarmOut(a); return 1;
    case 1107: v.TurnOffAlarmOut(a); return 1;
    case 1108: v.SelfTestMode(); return 1;
    case 1109: v.SetSpeed(a); return 1;
    case 1110: return v.Speed();
    case 1111: v.ApplyPresetSequence(a); return 1;
    case 1112: v.ApplyAllPresetSequence(); return 1;
    case 1113: v.ApplySensorAssociation(a); return 1;
    case 1114: v.ApplyAllSensorAssociation(); return 1;
    case 1115:
      if (a == -1) v.StartScan();
      else v.StartScan(a);
      return 1;
    case 1116: v.StopScan(a); return 1;
    case 1117: v.StartPattern(a); return 1;
    case 1118: v.StopPattern(a); return 1;
    case 1119: v.StartTour(a); return 1;
    case 1120: v.StopTour(a); return 1;
    case 1121: v.MenuOn(); return 1;
    case 1122: v.MenuOff(); return 1;
    case 1123: v.MenuUp(); return 1;
    case 1124: v.MenuRight(); return 1;
    case 1125: v.MenuDown(); return 1;
    case 1126: v.MenuLeft(); return 1;
    case 1127: v.MenuEnter(); return 1;
    case 1128: v.MenuEsc(); return 1;
    case 1129: v.SetCtrlOn(a == 1); return 1;
    case 1130: v.OnNumberKey(a); return 1;
    case 1131:
      if (!v.IsRunning()) v.Start();
      return 1;
    case 1132:
      if (v.IsRunning()) v.StopThread();
      return 1;
    case 1134: v.SetEnabled(a == 1); return 1;
    case 1135: return Answer(v.IsCtrlOn());
    default: return 0;
  }
}
