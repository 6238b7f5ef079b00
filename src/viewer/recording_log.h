#pragma once
// A trajectory log read into a recording slot (the format is trajectory_log.h's), and the
// recordings of a data folder.
//
//   fix record:   lat;lon;alt;hh:mm:ss:cc;X;Y;km/h[;code;value]...
//                 one sample: the clock of field 4, X and Y of fields 5 and 6, series 0 from
//                 field 7, then each code 1 to 21 with its value into that series (pairs
//                 end at the first empty field; other codes are skipped)
//   line record:  a line in which "ligne" occurs after its first character; "depart" makes
//                 it a start-line end, else "arrive" a finish-line end (X and Y of fields 5
//                 and 6); any other such line is skipped
// Lines with fewer than 7 fields are no records and are skipped, and so are fix records that
// no car on the Earth gives: latitude, longitude or altitude off the Earth, planar X or Y
// beyond 7,000 km, a speed beyond 1,000 km/h or below 0, a clock beyond the day. Line ends and long lines as
// text_records.h reads them: a line cut at the reader's limit is used up to the cut, without
// the pair the cut falls in.

#include <string>
#include <string_view>
#include <vector>

#include "viewer/recording_slot.h"

// folder + name + ".log.txt".
std::string recordingLogPath(const std::string& folder, const std::string& name);

// The recordings of a folder: the names of its files NAME.log.txt and NAME.vbo (once each),
// sorted alphabetically without regard to case. Empty when the folder cannot be read.
std::vector<std::string> listRecordings(const std::string& folder);

// Appends one line of a log (without its line end) to the slot's samples or line marks.
// `truncated`: the line was cut at the reader's limit.
void addLogLine(std::string_view line, bool truncated, RecordingSlot& slot);

// The slot's samples and line marks from a whole log (its laps are left as they are).
void parseRecording(std::string_view bytes, RecordingSlot& slot);
// The same from a file; false, with the samples emptied, when it cannot be opened.
bool readRecording(const std::string& path, RecordingSlot& slot);
