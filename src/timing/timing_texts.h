/*
 * Holds the timing screen's wording as compile-time pairs; the presenter picks a language with
 * in(frenchUi) at the moment of display. Texts with %s or %d are templates filled by searching for
 * the mark and replacing it, not by printf, so both languages must keep the same marks in the same
 * order.
 */
#pragma once
// The timing screen's own texts, English and French (UTF-8), used exactly as they stand.

#include "common/bilingual_text.h"

namespace timing_text {

using Text = BilingualText;

// Status line.
inline constexpr Text WaitingForSignal{"Waiting for GPS signal...", "En attente du signal GPS..."};
// Set again at each usable fix for as long as no start line is defined.
inline constexpr Text GoToStartLine{"Go to starting line then press Start button",
                                    "Allez à ligne de départ puis clic Départ"};
// Appears only with a separate finish line, once the start line has been placed.
inline constexpr Text GoToFinishLine{"Go to finishing line then press Finish button",
                                     "Allez à ligne arrivée puis clic Arrivée"};
// timingStep compares the status line with WaitingForSignal before putting this in its place, so
// the two texts must stay different.
inline constexpr Text ReadyForTiming{"Ready for timing", "Prêt pour le chronométrage"};
inline constexpr Text TimingInProgress{"Timing in progress... Be careful !",
                                       "Chronométrage en cours... Soyez prudent !"};
// %s: the circuit's name, recognised from the car's position.
inline constexpr Text CircuitRecognised{"Circuit recognised: %s", "Circuit reconnu : %s"};

// Message boxes.
inline constexpr Text IdealLap{"ideal ", "idéal "};
inline constexpr Text BestLapLabel{"Best lap", "Meilleur tour"};
inline constexpr Text LastLapLabel{"Last lap", "Dernier tour"};
inline constexpr Text RunningLapLabel{"Timing", "Temps"};
// Ends with a space like IdealLap, to which idealText() joins the figure directly.
inline constexpr Text PredictedLap{"Predicted ", "Prévu "};
inline constexpr Text QuestionCaption{"Question", "Question"};
inline constexpr Text InformationCaption{"Information", "Information"};
inline constexpr Text ErrorCaption{"Error", "Erreur"};
inline constexpr Text SaveQuestion{"Do you want to save last timing ?",
                                   "Voulez-vous enregistrer les nouveaux chronométrages ?"};
// %s: the track name.
inline constexpr Text ReloadQuestion{"Do you want to reload previous timing (%s) ?",
                                     "Voulez-vous relire les chronométrages (%s) ?"};
// Asked when an empty lap table is about to replace an existing results file.
inline constexpr Text EraseResultsQuestion{"Do you want to erase previous timing file ?",
                                           "Confirmez-vous l'effacement du fichier de chronométrage ?"};
// For a file that is absent; one that exists but cannot be read gets a box with the reason
// instead.
inline constexpr Text NoResultFile{"No result file", "Pas de fichier résultat"};
// %s: the file.
inline constexpr Text BadLinesRecord{"%s: the first line is not the eight numbers of the timing lines",
                                     "%s : la première ligne n'est pas faite des huit nombres des lignes de chronométrage"};
inline constexpr Text WarningCaption{"Warning", "Avertissement"};
// %s: the file; %d: how many rows.
inline constexpr Text RowsSkipped{"%s: %d rows that are no lap rows were skipped",
                                  "%s : %d lignes qui ne sont pas des tours ont été ignorées"};
// %s: the file, then the reason.
inline constexpr Text CannotSave{"The timing could not be saved to %s: %s",
                                 "Les chronométrages n'ont pas pu être enregistrés dans %s : %s"};
// Yes discards the earlier records, No appends to them; the box opens with No as its default.
inline constexpr Text DeleteRecordsQuestion{"Do you want to delete previous records ?",
                                            "Confirmez-vous l'effacement des trajets précédents ?"};
// No mark and no trailing space: cannotRecordText() adds the space, the log's path and the reason.
inline constexpr Text CannotRecord{"Impossible to record the ways !", "Impossible d'enregistrer les trajets !"};
inline constexpr Text NoFinishLine{"Impossible to calculate\r\nfinishing line !\r\nPlease advance.",
                                   "Impossible de générer\r\nla ligne d'arrivée !\r\nVeuillez avancer."};

// Lap table headings, cells 0 to 7.
inline constexpr Text LapColumns[8] = {
    {"#", "#"},       {"Time", "Temps"},        {"Delta", "Delta"},  {"MaxSp", "max"},
    {"AvrSp", "moy"}, {"Distance", "Distance"}, {"Start", "Départ"}, {"Finish", "Arrivée"},
};

}  // namespace timing_text
