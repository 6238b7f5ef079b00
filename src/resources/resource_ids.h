#pragma once
// Numbers of the dialog resources, menus, controls, menu commands and the string-table
// entries that are not control numbers. A control's English text, when it has one, is
// the string-table entry with the control's number; a dialog's English caption is the
// entry with the dialog's number.

namespace resources {

// Buttons shared by every dialog.
constexpr int IdOk = 1;
constexpr int IdCancel = 2;

// Dialog templates and menus.
constexpr int DialogSettings = 101;
constexpr int DialogTiming = 102;
constexpr int DialogViewer = 103;
constexpr int DialogPerformance = 104;
constexpr int DialogTrack = 105;
constexpr int MenuViewFrench = 106;
constexpr int DialogObdSettings = 107;
constexpr int DialogObdTest = 108;
constexpr int DialogLegend = 109;
constexpr int DialogGearbox = 110;
constexpr int MenuViewEnglish = 1099;

// String-table entries that belong to no control.
constexpr int StringRetryFrench = 1064;   // "&Recommencer": Go after the first run
constexpr int StringRetryEnglish = 1065;  // "&Retry"
constexpr int StringViewFrench = 1100;    // "Visualisation": viewer caption prefix
constexpr int StringViewEnglish = 1101;   // "View"

// Dialog 101, settings.
namespace settings {
constexpr int IdPortLabel = 1050;
constexpr int IdPort = 1020;
constexpr int IdBaudLabel = 1051;
constexpr int IdBaud = 1022;
constexpr int IdFileLabel = 1052;
constexpr int IdTrackName = 1028;
constexpr int IdLines = 1082;  // "Dep/Arr": the track dialog
constexpr int IdRecordTracks = 1042;
constexpr int IdNewLog = 1039;     // first radio button of the log mode
constexpr int IdAppendLog = 1041;  // second radio button
constexpr int IdSeparateFinish = 1033;
constexpr int IdResetAll = 1044;
constexpr int IdCheckSignal = 1067;
constexpr int IdPerformanceMode = 1062;
constexpr int IdFullScreen = 1102;
constexpr int IdRollout = 1170;  // performance runs timed after 0.3 m
constexpr int IdHundredths = 1180;  // lap times shown to the hundredth
constexpr int IdObd = 1127;
constexpr int IdDayMode = 1190;   // high-contrast screens
constexpr int IdUbloxRate = 1191;  // sets the receiver on the port to 10 Hz
}  // namespace settings

// Dialog 102, the timing screen.
namespace timing {
constexpr int IdSave = 1043;
constexpr int IdLoad = 1037;
constexpr int IdSettings = 1015;
constexpr int IdView = 1017;
constexpr int IdStatus = 1045;
constexpr int IdStart = 1025;
constexpr int IdStopGo = 1023;
constexpr int IdClose = IdCancel;
constexpr int IdFinish = 1027;
constexpr int IdLastLapLabel = 1108;
constexpr int IdLastLap = 1103;
constexpr int IdBestLapLabel = 1111;
constexpr int IdBestLap = 1104;
constexpr int IdRunningLapLabel = 1113;
constexpr int IdRunningLap = 1049;
constexpr int IdSpeedLabel = 1106;
constexpr int IdSpeed = 1046;
constexpr int IdLapList = 1021;
}  // namespace timing

// Dialog 103, the viewer, and its view menus 106 / 1099.
namespace viewer {
constexpr int IdShowMenu = 1035;
constexpr int IdRecording1 = 1034;
constexpr int IdRecording2 = 1036;
constexpr int IdLapList = 1048;  // also the drawing area of the graph views
constexpr int IdLapLabel = 1105;
constexpr int IdLap1 = 1092;
constexpr int IdLap2 = 1093;
constexpr int IdCursorText = 1046;
constexpr int IdStepBack = 1038;
constexpr int IdCursorSlider = 1032;
constexpr int IdStepForward = 1040;
constexpr int IdClose = IdCancel;
constexpr int IdSectionStart = 1107;
constexpr int IdSectionEnd = 1109;

constexpr int CmdTrack = 32771;
constexpr int CmdTable = 32772;
constexpr int CmdSpeedTime = 32773;
constexpr int CmdSpeedDistance = 32774;
constexpr int CmdLegend = 32775;
constexpr int CmdGearbox = 32776;
constexpr int CmdSplitHere = 32777;   // a split line across slot 1's lap at the cursor
constexpr int CmdClearSplits = 32778;  // every split line of the circuit removed
constexpr int CmdExport = 32779;       // slot 1's recording written for other programs
constexpr int CmdColourBySpeed = 32790;  // slot 1's lap on the track coloured by its speed
constexpr int CmdColourByDelta = 32791;  // ... by the time it gains and loses on slot 2's
}  // namespace viewer

// Dialog 104, the performance screen.
namespace performance {
constexpr int IdSave = 1043;
constexpr int IdLoad = 1037;
constexpr int IdSettings = 1015;
constexpr int IdTestLabel = 1061;
constexpr int IdTest = 1059;
constexpr int IdFromLabel = 1070;
constexpr int IdFrom = 1066;
constexpr int IdKmhLabel = 1081;
constexpr int IdStepLabel = 1071;
constexpr int IdStep = 1068;
constexpr int IdIntermediateList = 1069;
constexpr int IdResult = 1047;
constexpr int IdStatus = 1045;
constexpr int IdGo = 1024;
constexpr int IdClose = IdCancel;
constexpr int IdGraphFrame = 1048;  // never shown; its rectangle frames the graph
}  // namespace performance

// Dialog 105, track definition.
namespace track {
constexpr int IdFileLabel = 1052;
constexpr int IdFileName = 1084;
constexpr int IdAutoKeyboard = 1091;
constexpr int IdStartLabel = 1087;
constexpr int IdStartAFromGps = 1094;
constexpr int IdStartLatA = 1073;
constexpr int IdStartLonA = 1075;
constexpr int IdStartBFromGps = 1095;
constexpr int IdStartLatB = 1077;
constexpr int IdStartLonB = 1078;
constexpr int IdStartAltitude = 1090;
constexpr int IdSeparateFinish = 1033;
constexpr int IdFinishAFromGps = 1096;
constexpr int IdFinishLatA = 1074;
constexpr int IdFinishLonA = 1076;
constexpr int IdFinishBFromGps = 1097;
constexpr int IdFinishLatB = 1079;
constexpr int IdFinishLonB = 1080;
constexpr int IdFinishAltitude = 1089;
constexpr int IdSave = IdOk;  // "Enregistrer"
constexpr int IdAddSplit = 1171;     // a split line across the path here
constexpr int IdClearSplits = 1172;  // every split line removed
}  // namespace track

// Dialog 107, OBD settings.
namespace obdSettings {
constexpr int IdUseObd = 1110;
constexpr int IdPortLabel = 1116;
constexpr int IdPort = 1114;
constexpr int IdBaudLabel = 1117;
constexpr int IdBaud = 1115;
constexpr int IdDelayLabel = 1125;
constexpr int IdDelay = 1123;
constexpr int IdDelayUnit = 1126;
constexpr int IdParamLabel = 1118;
constexpr int IdParamList = 1112;
constexpr int IdTest = 1119;
}  // namespace obdSettings

// Dialog 108, OBD test.
namespace obdTest {
constexpr int IdCommandLabel = 1128;
constexpr int IdCommand = 1121;
constexpr int IdSend = 1120;
constexpr int IdMonitoring = 1124;
constexpr int IdResponseLabel = 1129;
constexpr int IdResponse = 1122;
constexpr int IdClose = IdCancel;
}  // namespace obdTest

// Dialog 109, the legend: check box i (0 to 13) is IdFirstBox + i.
namespace legend {
constexpr int IdFirstBox = 1130;
constexpr int BoxCount = 14;
constexpr int IdLastBox = IdFirstBox + BoxCount - 1;
constexpr int IdClose = IdCancel;
}  // namespace legend

// Dialog 110, gear ratios: gear g (1 to 6) has the label IdGearLabel[g - 1] and the
// edit IdGearSpeed[g - 1].
namespace gearbox {
constexpr int IdVehicleLabel = 1155;
constexpr int IdVehicle = 1154;
constexpr int IdSpeedsLabel = 1156;
constexpr int IdGearLabel[6] = {1157, 1158, 1159, 1160, 1161, 1162};
constexpr int IdGearSpeed[6] = {1148, 1149, 1150, 1151, 1152, 1153};
}  // namespace gearbox

}  // namespace resources
