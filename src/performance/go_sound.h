#pragma once
// The beep of the performance screen: "go.wav" in the program folder, played at the start
// of a GPS-timed run and at the end of every run. The program carries a short default
// (samples/go.wav, built in) and puts it in the program folder when none is there.

#include <string>
#include <string_view>

inline constexpr const char* GoSoundFile = "go.wav";

// The built-in default beep, a whole WAV file.
std::string_view defaultGoSound();

// Writes the default beep as `folder` + "go.wav" when that file does not exist; a file
// already there, even another sound, is kept. True when the file is there afterwards.
bool installDefaultGoSound(const std::string& folder);
