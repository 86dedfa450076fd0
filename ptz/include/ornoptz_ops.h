/* The operations of RunPTZOperation and the command codes of a channel, as
 * one table (included by ornoptz.h, which makes the PTZOP_ names of it).
 *
 * OP(op, NAME, form, code, method): operation number op, named PTZOP_NAME.
 *   code is the command code the operation queues on the channel (0: it
 *   queues none); method is the DrPTZ operation the channel's worker calls
 *   for that code, or the channel operation or protocol question the entry
 *   calls at once. form says how the arguments are passed on:
 *     PULSE           method(a == 1); the worker passes p1 != 0
 *     SPEEDY          method(a, b == 1), speed a of -1 queues the plain form;
 *                     the worker passes (p1, p2 != 0)
 *     SPEEDY_ZOOM     method(a, b == 1, c >= 0, |c|), speed a of -1 queues the
 *                     plain move; the worker passes (p1, p2 != 0, p3 != 0, p4)
 *     NUMBER          method(a); the worker passes p1
 *     OPTIONAL_NUMBER method() when a is -1, else method(a); the worker passes p1
 *     NONE            method()
 *     SWITCH          method(a == 1); the worker passes p1 == 1
 *     SETUP_NUMBER    method(ch) on the standalone channel
 *     CHANNEL_SWITCH  the channel's method(a == 1), no command
 *     ASK             the protocol object's answer (bool as 0/1), 0 without one
 *     CHANNEL_ASK     the channel's answer (bool as 0/1)
 *     OWN             the entry's own handling (channels, records, catalogue)
 *   Commands return 1 (also when the channel drops them). Numbers from 1000
 *   to 1144 without a row do nothing and return 0.
 *
 * CMD(NAME, code, form, method, runs): a command code that no operation
 *   queues by itself (operation 1003 queues any code). runs: CHANNEL (only
 *   the channel's worker runs it), BASE (only DrPTZ::ExecuteCommand) or BOTH.
 *   Form MOVE_ZOOM passes (p1 != 0, p2 != 0, p3). */
#ifndef ORNOPTZ_OPS_H
#define ORNOPTZ_OPS_H

/* Generates the operation numbers and the entry's dispatch table from the same rows, so the two
   cannot drift apart. The user supplies both macros and leaves empty the one it does not need. For
   example, row 1070 yields PTZOP_MOVE_N = 1070 in ornoptz.h and slot 1070 - 1000 = 70 of kOps in
   entry.cpp, which calls MoveToN(a == 1). Each form needs a matching PTZ_ENTRY_ macro there.
   CREATE_CHANNELS and SHUTDOWN set the table's bounds, so a row outside them fails to compile
   until kFirstOp or kLastOp follows. Gaps such as 1001 stay Where::nothing. Codes may repeat: 1104
   and 1105 share 0x3c. */
#define ORNOPTZ_OPERATIONS(OP, CMD)                                                        \
  OP(1000, CREATE_CHANNELS, OWN, 0, none)                                                  \
  OP(1002, DELETE_CHANNELS, OWN, 0, none)                                                  \
  OP(1003, POST_COMMAND, OWN, 0, PostCommand)                                              \
  OP(1004, NEED_MENU_COMMAND_WHEN_MENU_ON, ASK, 0, NeedMenuCommandWhenMenuOn)              \
  OP(1005, HAS_SCAN_ON_OFF, ASK, 0, HasScanOnOff)                                          \
  OP(1006, HAS_PRESET_DELETE, ASK, 0, HasPresetDelete)                                     \
  OP(1007, READ_SENSOR, CHANNEL_ASK, 0, ReadSensorValue)                                   \
  OP(1008, CONFIGURE_NONE, OWN, 0, ConfigureNone)                                          \
  OP(1010, ALWAYS_ONE, OWN, 0, none)                                                       \
  OP(1011, PROTOCOL_INFO, OWN, 0, Catalogue)                                               \
  OP(1012, PROTOCOL_COUNT, CHANNEL_ASK, 0, CatalogueCount)                                 \
  OP(1013, SETUP_PROTOCOL_COUNT, OWN, 0, CatalogueCount)                                   \
  OP(1014, CAN_SENSOR_HAS_NO_PRESET, ASK, 0, CanSensorHasNoPreset)                         \
  OP(1015, NUM_SENSOR, ASK, 0, NumSensor)                                                  \
  OP(1016, HAS_SENSOR_ASSOCIATION, ASK, 0, HasSensorAssociation)                           \
  OP(1017, MAX_DWELL, ASK, 0, MaxDwell)                                                    \
  OP(1018, NUM_PRESET, ASK, 0, NumPreset)                                                  \
  OP(1019, IS_FIXED_NUM_PRESET_SEQUENCE, ASK, 0, IsFixedNumPresetSequence)                 \
  OP(1020, IS_PRESET_DWELL_INDEPENDANT, ASK, 0, IsPresetDwellIndependant)                  \
  OP(1021, NUM_PRESET_SEQUENCE, ASK, 0, NumPresetSequence)                                 \
  OP(1022, HAS_CTRL_KEY, ASK, 0, HasCtrlKey)                                               \
  OP(1023, HAS_ESC_KEY, ASK, 0, HasEscKey)                                                 \
  OP(1024, HAS_MENU_ON_OFF, ASK, 0, HasMenuOnOff)                                          \
  OP(1025, HAS_AUX_ON_OFF, ASK, 0, HasAuxOnOff)                                            \
  OP(1026, HAS_WIPER_ON_OFF, ASK, 0, HasWiperOnOff)                                        \
  OP(1027, HAS_PUMP_ON_OFF, ASK, 0, HasPumpOnOff)                                          \
  OP(1028, HAS_LIGHT_ON_OFF, ASK, 0, HasLightOnOff)                                        \
  OP(1029, HAS_CAMERA_ON_OFF, ASK, 0, HasCameraOnOff)                                      \
  OP(1030, HAS_TOUR_ON_OFF, ASK, 0, HasTourOnOff)                                          \
  OP(1031, HAS_PATTERN_ON_OFF, ASK, 0, HasPatternOnOff)                                    \
  OP(1032, HAS_MULTI_SCAN, ASK, 0, HasMultiScan)                                           \
  OP(1033, HAS_AUTO_PAN, ASK, 0, HasAutoPan)                                               \
  OP(1034, HAS_MOVE_TO_ORIGIN, ASK, 0, HasMoveToOrigin)                                    \
  OP(1035, IS_SPEED_ADJUSTABLE, ASK, 0, IsSpeedAdjustable)                                 \
  OP(1036, IS_LILIN, ASK, 0, IsLilin)                                                      \
  OP(1037, IS_PRESET_STATUS, ASK, 0, IsPresetStatus)                                       \
  OP(1038, GET_PRESET_NUMBER, ASK, 0, GetPresetNumber)                                     \
  OP(1039, SET_COMM_MAN, OWN, 0, SetCommMan)                                               \
  OP(1040, GET_INFO, OWN, 0, Info)                                                         \
  OP(1041, CONFIGURE_SETUP, OWN, 0, Configure)                                             \
  OP(1042, CONFIGURE, OWN, 0, Configure)                                                   \
  OP(1043, SET_PRESET, NUMBER, 0x5a, SetPreset)                                            \
  OP(1044, DEL_PRESET, NUMBER, 0x5b, DelPreset)                                            \
  OP(1045, GOTO_PRESET, NUMBER, 0x5c, GotoPreset)                                          \
  OP(1046, ZOOM_IN, PULSE, 0x02, ZoomIn)                                                   \
  OP(1047, SPEEDY_ZOOM_IN, SPEEDY, 0x1f, SpeedyZoomIn)                                     \
  OP(1048, ZOOM_OUT, PULSE, 0x03, ZoomOut)                                                 \
  OP(1049, SPEEDY_ZOOM_OUT, SPEEDY, 0x20, SpeedyZoomOut)                                   \
  OP(1050, ZOOM_STOP, NONE, 0x04, ZoomStop)                                                \
  OP(1051, HAS_MENU_ENTER, ASK, 0, HasMenuEnter)                                           \
  OP(1060, FOCUS_FAR, PULSE, 0x05, FocusFar)                                               \
  OP(1061, SPEEDY_FOCUS_FAR, SPEEDY, 0x21, SpeedyFocusFar)                                 \
  OP(1062, FOCUS_NEAR, PULSE, 0x06, FocusNear)                                             \
  OP(1063, SPEEDY_FOCUS_NEAR, SPEEDY, 0x22, SpeedyFocusNear)                               \
  OP(1064, FOCUS_STOP, NONE, 0x07, FocusStop)                                              \
  OP(1065, IRIS_OPEN, PULSE, 0x08, IrisOpen)                                               \
  OP(1066, SPEEDY_IRIS_OPEN, SPEEDY, 0x23, SpeedyIrisOpen)                                 \
  OP(1067, IRIS_CLOSE, PULSE, 0x09, IrisClose)                                             \
  OP(1068, SPEEDY_IRIS_CLOSE, SPEEDY, 0x24, SpeedyIrisClose)                               \
  OP(1069, IRIS_STOP, NONE, 0x0a, IrisStop)                                                \
  OP(1070, MOVE_N, PULSE, 0x0b, MoveToN)                                                   \
  OP(1071, SPEEDY_MOVE_N, SPEEDY, 0x25, SpeedyMoveToN)                                     \
  OP(1072, MOVE_NE, PULSE, 0x0c, MoveToNE)                                                 \
  OP(1073, SPEEDY_MOVE_NE, SPEEDY, 0x26, SpeedyMoveToNE)                                   \
  OP(1074, MOVE_E, PULSE, 0x0d, MoveToE)                                                   \
  OP(1075, SPEEDY_MOVE_E, SPEEDY, 0x27, SpeedyMoveToE)                                     \
  OP(1076, MOVE_SE, PULSE, 0x0e, MoveToSE)                                                 \
  OP(1077, SPEEDY_MOVE_SE, SPEEDY, 0x28, SpeedyMoveToSE)                                   \
  OP(1078, MOVE_S, PULSE, 0x0f, MoveToS)                                                   \
  OP(1079, SPEEDY_MOVE_S, SPEEDY, 0x29, SpeedyMoveToS)                                     \
  OP(1080, MOVE_SW, PULSE, 0x10, MoveToSW)                                                 \
  OP(1081, SPEEDY_MOVE_SW, SPEEDY, 0x2a, SpeedyMoveToSW)                                   \
  OP(1082, MOVE_W, PULSE, 0x11, MoveToW)                                                   \
  OP(1083, SPEEDY_MOVE_W, SPEEDY, 0x2b, SpeedyMoveToW)                                     \
  OP(1084, MOVE_NW, PULSE, 0x12, MoveToNW)                                                 \
  OP(1085, SPEEDY_MOVE_NW, SPEEDY, 0x2c, SpeedyMoveToNW)                                   \
  OP(1086, STOP, NONE, 0x13, Stop)                                                         \
  OP(1087, MOVE_TO_ORIGIN, NONE, 0x46, MoveToOrigin)                                       \
  OP(1088, START_AUTO_PAN, OPTIONAL_NUMBER, 0x47, StartAutoPan)                            \
  OP(1089, STOP_AUTO_PAN, OPTIONAL_NUMBER, 0x48, StopAutoPan)                              \
  OP(1090, START_PRESET_SEQUENCE, NUMBER, 0x5f, StartPresetSequence)                       \
  OP(1091, STOP_PRESET_SEQUENCE, NONE, 0x60, StopPresetSequence)                           \
  OP(1092, START_SENSOR_ASSOCIATION, NONE, 0x6e, StartSensorAssociation)                   \
  OP(1093, STOP_SENSOR_ASSOCIATION, NONE, 0x6f, StopSensorAssociation)                     \
  OP(1094, TURN_ON_CAMERA, NONE, 0x34, TurnOnCamera)                                       \
  OP(1095, TURN_ON_LIGHT, NONE, 0x32, TurnOnLight)                                         \
  OP(1096, TURN_ON_PUMP, NONE, 0x36, TurnOnPump)                                           \
  OP(1097, TURN_ON_WIPER, NONE, 0x38, TurnOnWiper)                                         \
  OP(1098, TURN_ON_AUX, NONE, 0x3a, TurnOnAux)                                             \
  OP(1099, TURN_OFF_CAMERA, NONE, 0x35, TurnOffCamera)                                     \
  OP(1100, TURN_OFF_LIGHT, NONE, 0x33, TurnOffLight)                                       \
  OP(1101, TURN_OFF_PUMP, NONE, 0x37, TurnOffPump)                                         \
  OP(1102, TURN_OFF_WIPER, NONE, 0x39, TurnOffWiper)                                       \
  OP(1103, TURN_OFF_AUX, NONE, 0x3b, TurnOffAux)                                           \
  OP(1104, SETUP_TURN_ON_ALARM_OUT, SETUP_NUMBER, 0x3c, TurnOnAlarmOut)                    \
  OP(1105, TURN_ON_ALARM_OUT, NUMBER, 0x3c, TurnOnAlarmOut)                                \
  OP(1106, SETUP_TURN_OFF_ALARM_OUT, SETUP_NUMBER, 0x3d, TurnOffAlarmOut)                  \
  OP(1107, TURN_OFF_ALARM_OUT, NUMBER, 0x3d, TurnOffAlarmOut)                              \
  OP(1108, SELF_TEST, NONE, 0x3e, SelfTestMode)                                            \
  OP(1109, SET_SPEED, NUMBER, 0x1e, SetSpeed)                                              \
  OP(1110, SPEED, CHANNEL_ASK, 0, Speed)                                                   \
  OP(1111, APPLY_PRESET_SEQUENCE, NUMBER, 0x61, ApplyPresetSequence)                       \
  OP(1112, APPLY_ALL_PRESET_SEQUENCE, NONE, 0x62, ApplyAllPresetSequence)                  \
  OP(1113, APPLY_SENSOR_ASSOCIATION, NUMBER, 0x70, ApplySensorAssociation)                 \
  OP(1114, APPLY_ALL_SENSOR_ASSOCIATION, NONE, 0x71, ApplyAllSensorAssociation)            \
  OP(1115, START_SCAN, OPTIONAL_NUMBER, 0x49, StartScan)                                   \
  OP(1116, STOP_SCAN, NUMBER, 0x4a, StopScan)                                              \
  OP(1117, START_PATTERN, NUMBER, 0x4b, StartPattern)                                      \
  OP(1118, STOP_PATTERN, NUMBER, 0x4c, StopPattern)                                        \
  OP(1119, START_TOUR, NUMBER, 0x4d, StartTour)                                            \
  OP(1120, STOP_TOUR, NUMBER, 0x4e, StopTour)                                              \
  OP(1121, MENU_ON, NONE, 0x78, MenuOn)                                                    \
  OP(1122, MENU_OFF, NONE, 0x79, MenuOff)                                                  \
  OP(1123, MENU_UP, NONE, 0x7a, MenuUp)                                                    \
  OP(1124, MENU_RIGHT, NONE, 0x7c, MenuRight)                                              \
  OP(1125, MENU_DOWN, NONE, 0x7b, MenuDown)                                                \
  OP(1126, MENU_LEFT, NONE, 0x7d, MenuLeft)                                                \
  OP(1127, MENU_ENTER, NONE, 0x7e, MenuEnter)                                              \
  OP(1128, MENU_ESC, NONE, 0x7f, MenuEsc)                                                  \
  OP(1129, SET_CTRL_ON, SWITCH, 0x81, SetCtrlOn)                                           \
  OP(1130, NUMBER_KEY, NUMBER, 0x80, OnNumberKey)                                          \
  OP(1131, START, OWN, 0, Start)                                                           \
  OP(1132, STOP_THREAD, OWN, 0, StopThread)                                                \
  OP(1133, ALL_RINGS_EMPTY, OWN, 0, RingEmpty)                                             \
  OP(1134, SET_ENABLED, CHANNEL_SWITCH, 0, SetEnabled)                                     \
  OP(1135, IS_CTRL_ON, CHANNEL_ASK, 0, IsCtrlOn)                                           \
  OP(1136, SPEEDY_MOVE_N_ZOOM, SPEEDY_ZOOM, 0xa8, SpeedyMoveToNZoom)                       \
  OP(1137, SPEEDY_MOVE_NE_ZOOM, SPEEDY_ZOOM, 0xa9, SpeedyMoveToNEZoom)                     \
  OP(1138, SPEEDY_MOVE_E_ZOOM, SPEEDY_ZOOM, 0xaa, SpeedyMoveToEZoom)                       \
  OP(1139, SPEEDY_MOVE_SE_ZOOM, SPEEDY_ZOOM, 0xab, SpeedyMoveToSEZoom)                     \
  OP(1140, SPEEDY_MOVE_S_ZOOM, SPEEDY_ZOOM, 0xac, SpeedyMoveToSZoom)                       \
  OP(1141, SPEEDY_MOVE_SW_ZOOM, SPEEDY_ZOOM, 0xad, SpeedyMoveToSWZoom)                     \
  OP(1142, SPEEDY_MOVE_W_ZOOM, SPEEDY_ZOOM, 0xae, SpeedyMoveToWZoom)                       \
  OP(1143, SPEEDY_MOVE_NW_ZOOM, SPEEDY_ZOOM, 0xaf, SpeedyMoveToNWZoom)                     \
  OP(1144, SHUTDOWN, OWN, 0, Shutdown)                                                     \
  CMD(PATTERN_MENU, 0x4f, NONE, PatternMenu, BASE)                                         \
  CMD(PRESET_MENU, 0x50, NONE, PresetMenu, BASE)                                           \
  CMD(SCAN_MENU, 0x51, NONE, ScanMenu, BASE)                                               \
  CMD(SEQUENCE_STEP, 0x5e, NUMBER, GotoPreset, CHANNEL)                                    \
  CMD(TOUR_MENU, 0x63, NONE, TourMenu, BASE)                                               \
  CMD(INITIALIZE, 0x8c, NONE, Initialize, BOTH)                                            \
  CMD(SET_ADDRESS, 0x8d, NUMBER, SetID, BOTH)                                              \
  CMD(SPECIAL_MENU_ENTER, 0x96, NONE, SpecialMenuEnter, BASE)                              \
  CMD(MENU_RETURN, 0x97, NONE, MenuReturn, BASE)                                           \
  CMD(CAMERA_ALL_RESET, 0x98, NONE, CameraAllReset, BASE)                                  \
  CMD(TURN_ON_AUX2, 0x99, NONE, TurnOnAux2, BASE)                                          \
  CMD(TURN_OFF_AUX2, 0x9a, NONE, TurnOffAux2, BASE)                                        \
  CMD(MOVE_N_ZOOM, 0xa0, MOVE_ZOOM, MoveToNZoom, BASE)                                     \
  CMD(MOVE_NE_ZOOM, 0xa1, MOVE_ZOOM, MoveToNEZoom, BASE)                                   \
  CMD(MOVE_E_ZOOM, 0xa2, MOVE_ZOOM, MoveToEZoom, BASE)                                     \
  CMD(MOVE_SE_ZOOM, 0xa3, MOVE_ZOOM, MoveToSEZoom, BASE)                                   \
  CMD(MOVE_S_ZOOM, 0xa4, MOVE_ZOOM, MoveToSZoom, BASE)                                     \
  CMD(MOVE_SW_ZOOM, 0xa5, MOVE_ZOOM, MoveToSWZoom, BASE)                                   \
  CMD(MOVE_W_ZOOM, 0xa6, MOVE_ZOOM, MoveToWZoom, BASE)                                     \
  CMD(MOVE_NW_ZOOM, 0xa7, MOVE_ZOOM, MoveToNWZoom, BASE)

#endif /* ORNOPTZ_OPS_H */
