#pragma once
// The track definition dialog (resource 105): the two ends of the start line and, when
// wanted, of a separate finish line, as latitude and longitude with one altitude per line,
// each typed or taken from the live GPS fix with a "Lat= " button. "Enregistrer" writes the
// circuit file (line 1 of the results file) in the program folder. "+Inter." places a
// split line across the way driven at the live position and saves it at once in the
// circuit's splits file; the button beside it tells how many there are and removes them all.
//
// Opened modally by the settings dialog, which sets services, gpsParser and fileName.
// It never reads an existing circuit file: every coordinate starts at 0.

#include <string>

#include "platform/dialog/dialog.h"
#include "platform/services.h"

class CNmeaParser;

class CTrackDialog : public platform::Dialog {
 public:
  explicit CTrackDialog(platform::Dialog* parent = nullptr);

  bool frenchUi = true;                   // false after initialisation unless the locale is 1036
  CNmeaParser* gpsParser = nullptr;       // source of the "Lat= " buttons; null reads as no fix yet
  platform::Services services;            // the owner's: program folder and language
  bool separateFinish = false;            // 1033
  double finishLatA = 0, finishLatB = 0;  // 1074, 1079
  double finishLonA = 0, finishLonB = 0;  // 1076, 1080
  double startLatA = 0, startLatB = 0;    // 1073, 1077
  double startLonA = 0, startLonB = 0;    // 1075, 1078
  std::string fileName;                   // 1084, the circuit name
  double finishAltitude = 0;              // 1089
  double startAltitude = 0;               // 1090
  bool autoKeyboard = false;              // 1091

  // The file Save writes for the current fileName: program folder + name + ".resultat.txt",
  // the suffix left out when the name already holds it.
  std::string trackFilePath() const;

  bool onInitDialog() override;
  void onCommand(int id, platform::Notification code) override;
  // "Enregistrer": validates, asks before replacing an existing file, writes line 1.
  void onOK() override;

 private:
  void copyMembersToControls();
  // False (with the data exchange message shown) when an edit holds no number.
  bool takeMembersFromControls();
  void enableFinishLine(bool enabled);
  void copyPositionFromGps(int latitudeId, int longitudeId, int altitudeId);
  // Split lines of the circuit named in the dialog: NAME.splits.txt beside its file.
  std::string splitsFilePath() const;
  bool splitsNameIsValid();
  void addSplitHere();
  void clearSplits();
  void showSplitCount(std::size_t count);
};
