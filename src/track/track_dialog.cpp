/*
 * Runs the dialog in which a track's start and finish lines are typed in or taken from the GPS
 * position, and its split lines added or cleared. The members are shown in the controls when the
 * dialog opens and read back in onOK; in between, the GPS buttons change only the controls. OK
 * writes the track file and closes the dialog only if that succeeds. Splits do not wait for OK:
 * each button press rewrites or removes the splits file of the name currently typed.
 */
#include "track/track_dialog.h"

#include <sys/stat.h>

#include <charconv>

#include "common/numtext.h"
#include "gps/nmea_parser.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "track/splits_file.h"
#include "track/track_file.h"
#include "ui/dialog_language.h"

using namespace resources::track;

namespace {

// Controls whose text follows the language rule ("Lat= ", "Lon=" and "Alt.=" read the same).
constexpr int EnglishControls[] = {IdFileLabel, IdAutoKeyboard, IdStartLabel,        IdSeparateFinish,
                                   IdSave,      IdAddSplit,     resources::IdCancel, IdClearSplits};

// The finish line's edits and buttons, enabled by 1033.
constexpr int FinishControls[] = {IdFinishLatA,     IdFinishLonA,     IdFinishLatB,    IdFinishLonB,
                                  IdFinishAltitude, IdFinishAFromGps, IdFinishBFromGps};

// The edits that show the soft keyboard when automatic keyboard is on.
bool isKeyboardEdit(int id) {
  // The range relies on the latitude and longitude edits having ids between these two. Renumbering
  // the resources can drop an edit from it or let another control in.
  return (id >= IdStartLatA && id <= IdFinishLonB) || id == IdFileName || id == IdFinishAltitude ||
         id == IdStartAltitude;
}

// A member shown in its edit: the shortest text that reads back as the same value, '.'
// whatever the locale (0 shows as "0").
std::string numberText(double value) {
  // The shortest form of a double needs at most 24 characters, so the conversion cannot run out of
  // room and its error code is not tested.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// True for anything at the path, a folder included; false whenever stat fails, whatever the
// reason.
bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

CTrackDialog::CTrackDialog(platform::Dialog* parent)
    : platform::Dialog(resources::findDialogTemplate(resources::DialogTrack), parent) {}

// The leading :: is needed because the member hides the free function of the same name. The path
// follows the fileName member, not the text in the edit.
std::string CTrackDialog::trackFilePath() const { return ::trackFilePath(services.folder(), fileName); }

bool CTrackDialog::onInitDialog() {
  // The language comes first because showSplitCount words its caption by frenchUi.
  frenchUi = applyLanguage(*this, EnglishControls, true, services.lcid());
  copyMembersToControls();
  enableFinishLine(separateFinish);
  // Must follow copyMembersToControls, since splitsFilePath reads the name from its edit. A file
  // with a refused line shows as 0 here, without a message.
  if (isValidTrackName(fileName)) showSplitCount(readSplitsFile(splitsFilePath()).splits.size());
  return true;
}

void CTrackDialog::copyMembersToControls() {
  setCheck(IdSeparateFinish, separateFinish ? 1 : 0);
  setText(IdFinishLatA, numberText(finishLatA));
  setText(IdFinishLatB, numberText(finishLatB));
  setText(IdFinishLonA, numberText(finishLonA));
  setText(IdFinishLonB, numberText(finishLonB));
  setText(IdStartLatA, numberText(startLatA));
  setText(IdStartLatB, numberText(startLatB));
  setText(IdStartLonA, numberText(startLonA));
  setText(IdStartLonB, numberText(startLonB));
  setText(IdFileName, fileName);
  setText(IdFinishAltitude, numberText(finishAltitude));
  setText(IdStartAltitude, numberText(startAltitude));
  setCheck(IdAutoKeyboard, autoKeyboard ? 1 : 0);
}

bool CTrackDialog::takeMembersFromControls() {
  // Into locals first: a failed exchange leaves every member as it was.
  struct Field {
    int id;
    double* member;
    double value;
  };
  Field numbers[] = {
      {IdFinishLatA, &finishLatA, 0},       {IdFinishLatB, &finishLatB, 0}, {IdFinishLonA, &finishLonA, 0},
      {IdFinishLonB, &finishLonB, 0},       {IdStartLatA, &startLatA, 0},   {IdStartLatB, &startLatB, 0},
      {IdStartLonA, &startLonA, 0},         {IdStartLonB, &startLonB, 0},   {IdFinishAltitude, &finishAltitude, 0},
      {IdStartAltitude, &startAltitude, 0},
  };
  // The finish edits are read even when the separate finish is off, so an unreadable number there
  // also stops OK.
  for (Field& f : numbers) {
    if (!readDouble(f.id, f.value)) return false;
  }
  for (const Field& f : numbers) *f.member = f.value;
  separateFinish = check(IdSeparateFinish) == 1;
  fileName = text(IdFileName);
  autoKeyboard = check(IdAutoKeyboard) == 1;
  return true;
}

void CTrackDialog::enableFinishLine(bool enabled) {
  for (int id : FinishControls) enable(id, enabled);
}

// Fills only the edits. Each line has one altitude edit for both its ends, so the button pressed
// last, A or B, decides the altitude.
void CTrackDialog::copyPositionFromGps(int latitudeId, int longitudeId, int altitudeId) {
  // Whatever the fix holds, valid or not: zeros before the first GGA sentence.
  const GpsFix fix = gpsParser ? gpsParser->fix : GpsFix{};
  setText(latitudeId, kartivo::formatFixed(fix.latitude, 6));
  setText(longitudeId, kartivo::formatFixed(fix.longitude, 6));
  setText(altitudeId, kartivo::formatFixed(fix.altitude, 2));
}

// Uses the name as typed at this moment, so splits can be saved for a track before OK has stored
// its name.
std::string CTrackDialog::splitsFilePath() const { return splitsPathBeside(::trackFilePath(services.folder(), text(IdFileName))); }

// Shows the message itself, so callers simply return. It must pass before splitsFilePath is used
// for writing, as the name becomes part of a path.
bool CTrackDialog::splitsNameIsValid() {
  if (isValidTrackName(text(IdFileName))) return true;
  messageBox(invalidTrackNameText(frenchUi), frenchUi ? "Erreur" : "Error", platform::MessageButtons::Ok,
             platform::MessageIcon::Error);
  return false;
}

// The count is shown as the caption of the button that clears the splits: 1 gives "1 split", 0
// gives "0 splits".
void CTrackDialog::showSplitCount(std::size_t count) {
  const std::string n = std::to_string(count);
  setText(IdClearSplits, frenchUi ? n + " Inter." : n + (count == 1 ? " split" : " splits"));
}

// A split line across the way the car is driving, through the live position, added after
// the circuit's other splits (driving order) and saved at once.
void CTrackDialog::addSplitHere() {
  if (!splitsNameIsValid()) return;
  constexpr double MovingKmh = 5;  // below this the heading means nothing
  // One copy serves the checks and the split alike, so the speed tested and the position and
  // course used belong together.
  const GpsFix fix = gpsParser ? gpsParser->epochFix() : GpsFix{};
  // The course comes from the RMC sentence, so one must have arrived, and its status must be 'A',
  // which marks valid data.
  if (fix.rmcCount == 0 || fix.status != 'A' || speedKmh(fix) < MovingKmh) {
    messageBox(frenchUi ? "Roulez \xC3\xA0 l'endroit de l'interm\xC3\xA9" "diaire : pas encore de cap."
                        : "Drive through the place of the split: no heading yet.",
               frenchUi ? "Erreur" : "Error", platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return;
  }
  const std::string path = splitsFilePath();
  // The file is read again on each press, so the new split is added to what is on disk now, not to
  // a list kept by the dialog.
  SplitsRead read = readSplitsFile(path);
  // A read error also blocks the write below; otherwise a file with one refused line would be
  // replaced by the new split alone.
  std::string problem = read.error;
  if (problem.empty() && read.splits.size() >= static_cast<std::size_t>(MaxSplitLines))
    problem = frenchUi ? "9 interm\xC3\xA9" "diaires au plus." : "9 split lines at most.";
  GeodeticLine split;
  splitAcrossHeading(fix.latitude, fix.longitude, fix.course, split);
  // Appended even when a problem is already known; the list is only a local copy and is written
  // only while problem is empty.
  read.splits.push_back(split);
  if (problem.empty() && !writeSplitsFile(path, read.splits))
    problem = (frenchUi ? "Impossible d'\xC3\xA9" "crire " : "Cannot write ") + path;
  if (!problem.empty()) {
    messageBox(problem, frenchUi ? "Erreur" : "Error", platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return;
  }
  showSplitCount(read.splits.size());
}

void CTrackDialog::clearSplits() {
  if (!splitsNameIsValid()) return;
  const std::string path = splitsFilePath();
  // An empty list makes writeSplitsFile remove the file, and an absent file counts as removed. No
  // confirmation is asked.
  if (!writeSplitsFile(path, {})) {
    messageBox((frenchUi ? "Impossible d'effacer " : "Cannot remove ") + path, frenchUi ? "Erreur" : "Error",
               platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return;
  }
  showSplitCount(0);
}

void CTrackDialog::onCommand(int id, platform::Notification code) {
  using platform::Notification;
  // Focus changes end here for every control, so the base class does not see them.
  if (code == Notification::FocusGained || code == Notification::FocusLost) {
    if (isKeyboardEdit(id) && autoKeyboard) {
      if (code == Notification::FocusGained)
        showSoftKeyboard(*this);
      else
        hideSoftKeyboard(*this);
    }
    return;
  }
  if (code != Notification::Clicked) return platform::Dialog::onCommand(id, code);
  switch (id) {
    // The finish edits are only enabled or disabled; their texts stay, so switching the box off
    // and on again loses nothing.
    case IdSeparateFinish: enableFinishLine(check(IdSeparateFinish) == 1); break;
    case IdStartAFromGps: copyPositionFromGps(IdStartLatA, IdStartLonA, IdStartAltitude); break;
    case IdStartBFromGps: copyPositionFromGps(IdStartLatB, IdStartLonB, IdStartAltitude); break;
    case IdFinishAFromGps: copyPositionFromGps(IdFinishLatA, IdFinishLonA, IdFinishAltitude); break;
    case IdFinishBFromGps: copyPositionFromGps(IdFinishLatB, IdFinishLonB, IdFinishAltitude); break;
    case IdAddSplit: addSplitHere(); break;
    case IdClearSplits: clearSplits(); break;
    case IdAutoKeyboard:
      // Takes effect at once, without OK, because the focus handling above tests the member and
      // not the box.
      autoKeyboard = check(IdAutoKeyboard) == 1;
      if (autoKeyboard)
        showSoftKeyboard(*this);
      else
        hideSoftKeyboard(*this);
      break;
    default: platform::Dialog::onCommand(id, code);
  }
}

// Every early return leaves the dialog open with its edits as typed.
void CTrackDialog::onOK() {
  // From here on the members hold the new values, even if a later check fails or the user declines
  // to replace the file.
  if (!takeMembersFromControls()) return;
  // An empty name returns without a message, unlike an invalid one.
  if (fileName.empty()) return;
  if (!isValidTrackName(fileName)) {
    messageBox(invalidTrackNameText(frenchUi), frenchUi ? "Erreur" : "Error", platform::MessageButtons::Ok,
               platform::MessageIcon::Error);
    return;
  }
  const std::string path = trackFilePath();
  if (fileExists(path)) {
    const char* question = frenchUi ? "Confirmez-vous l'\xC3\xA9"
                                      "crasement du fichier existant ?"
                                    : "Replace existing file ?";
    // Any answer other than Yes, such as closing the box, keeps the existing file.
    if (messageBox(question, "Question", platform::MessageButtons::YesNo, platform::MessageIcon::Question) !=
        platform::MessageResult::Yes)
      return;
  }

  TrackDefinition track;
  track.start = GeodeticLine{startLatA, startLonA, startLatB, startLonB, startAltitude};
  if (separateFinish) {
    track.finish = GeodeticLine{finishLatA, finishLonA, finishLatB, finishLonB, finishAltitude};
  } else {
    // The finish members are made to repeat the start, matching what the file will hold. The edits
    // keep their old texts, and this happens before the write is known to succeed.
    finishLatA = startLatA;
    finishLonA = startLonA;
    finishLatB = startLatB;
    finishLonB = startLonB;
    finishAltitude = startAltitude;
  }
  // The file is replaced only once the new line is complete on disk. A failure keeps the
  // dialog open with its coordinates, so a line measured on the spot is not lost.
  if (!writeTrackFile(path, track)) {
    messageBox(frenchUi ? "Impossible d'\xC3\xA9"
                          "crire le fichier " +
                              path
                        : "Cannot write file " + path,
               frenchUi ? "Erreur" : "Error", platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return;
  }
  endDialog(platform::IdOk);
}
