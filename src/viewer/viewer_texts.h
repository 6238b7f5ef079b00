#pragma once
// The viewer's own texts, English and French (UTF-8), used exactly as they stand.

#include "common/bilingual_text.h"
#include "timing/timing_texts.h"

namespace viewer_text {

using Text = BilingualText;

inline constexpr Text ErrorCaption = timing_text::ErrorCaption;
// A recording or its results file that cannot be read.
inline constexpr Text NoResultFile = timing_text::NoResultFile;
// A recording read without any fix record (empty, binary, another file): its path.
inline constexpr Text NoFixRecord{"%s: no fix record", "%s : aucun point enregistré"};
inline constexpr Text BadLinesRecord = timing_text::BadLinesRecord;
// A results file whose line 1 places no start line: its path.
inline constexpr Text NoTimingLine{"%s: no timing line", "%s : aucune ligne de chronométrage"};
// Two recordings whose tracks lie far apart: the names, then the distance in km.
inline constexpr Text CircuitsDiffer{"%s and %s were not recorded on the same circuit (%d km apart)",
                                     "%s et %s n'ont pas été enregistrés sur le même circuit (à %d km)"};
inline constexpr Text NoRpmData{
    "Impossible to calculate engaged gears : No RPM data",
    "Impossible de calculer les rapports de vitesse : Pas d'information sur le régime moteur"};

}  // namespace viewer_text
