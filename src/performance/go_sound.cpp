/*
 * Exposes the built-in beep as an uncopied view and installs it on disk; the file name is appended
 * directly, so folder must end with a separator.
 */
#include "performance/go_sound.h"

#include <unistd.h>

#include "common/file_replace.h"

extern const unsigned char kartivoGoWav[];
extern const unsigned long kartivoGoWavSize;

std::string_view defaultGoSound() {
  return {reinterpret_cast<const char*>(kartivoGoWav), static_cast<std::size_t>(kartivoGoWavSize)};
}

bool installDefaultGoSound(const std::string& folder) {
  const std::string path = folder + GoSoundFile;
  if (::access(path.c_str(), F_OK) == 0) return true;
  return kartivo::replaceFile(path, defaultGoSound());
}
