#pragma once
// What a large screen (timing, performance) is given: the platform services of its
// dialogs, and what it launches that lies above it.

#include <string>

#include "platform/dialog/dialog.h"
#include "platform/services.h"

// What the viewer is opened on.
struct ViewerRequest {
  std::string trackName;
  std::string programFolder;
  int autoFullScreen = 1;  // the calling screen's full-screen flag
};

// Runs the viewer modally over the calling screen.
class ViewerLauncher {
 public:
  virtual ~ViewerLauncher() = default;
  virtual void runViewer(platform::Dialog& owner, const ViewerRequest& request) = 0;
};

struct ScreenServices : platform::Services {
  ViewerLauncher* viewer = nullptr;  // none: View runs only the steps around the viewer
};
