/*
 * Splits the command line into platform options, applied as they are met through a table of setter
 * functions, and the remaining arguments, returned in their order.
 */
#include "platform/command_line.h"

#include "platform/program_folder.h"
#include "platform/settings_store.h"

namespace platform {

std::vector<std::string> takePlatformOptions(int argc, const char* const* argv, std::string* error) {
  struct Option {
    const char* name;
    void (*apply)(std::string);
  };
  const Option options[] = {{"--config-dir", &setConfigFolderOption}, {"--program-folder", &setProgramFolder}};
  std::vector<std::string> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    bool taken = false;
    for (const Option& o : options) {
      const std::string name = o.name;
      // argv[0] is kept as an ordinary argument even if it reads like an option.
      if (i == 0) break;
      if (arg == name) {
        taken = true;
        if (i + 1 < argc && argv[i + 1] && argv[i + 1][0] != '\0') {
          // The increment consumes the folder, so the outer loop does not return it as an argument
          // of its own.
          o.apply(argv[++i]);
        } else if (error) {
          *error = name + " needs a folder";
        }
      } else if (arg.compare(0, name.size() + 1, name + "=") == 0) {
        taken = true;
        if (arg.size() > name.size() + 1)
          o.apply(arg.substr(name.size() + 1));
        else if (error)
          *error = name + " needs a folder";
      }
      if (taken) break;
    }
    if (!taken) rest.push_back(arg);
  }
  return rest;
}

}  // namespace platform
