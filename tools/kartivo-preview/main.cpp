// kartivo-preview NUMBER [--english] [--png FILE]
//
// Opens dialog template NUMBER (101 ...) on the Qt host with its French texts, or its
// English ones with --english. With --png the dialog is rendered into FILE on the
// offscreen platform (no display needed) and the program exits; status 1 when FILE could
// not be written.

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file_replace.h"
#include "platform/dialog/dialog.h"
#include "platform/qt/qt_host.h"
#include "resources/resources.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: kartivo-preview NUMBER [--english] [--png FILE]\n");
  return 2;
}

class PreviewDialog : public platform::Dialog {
 public:
  PreviewDialog(const platform::DialogTemplate* t, bool english, platform::QtHost& host, std::string png)
      : Dialog(t), english_(english), host_(host), png_(std::move(png)) {}

  bool saved = false;

  bool onInitDialog() override {
    if (english_) {
      for (int i = 0; i < controlCount(); ++i) {
        const int id = controlAt(i).id;
        if (id == platform::NoId) continue;
        if (const char* text = resources::englishControlText(resource(), id)) setText(id, text);
      }
      if (const char* caption = resources::englishString(resource())) setCaption(caption);
    }
    if (!png_.empty()) {
      // Once the window is shown and laid out.
      QTimer::singleShot(100, [this] {
        QWidget* window = host_.window(*this);
        // Encoded in memory, then written (and checked) as every data file is.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        saved = window && buffer.open(QIODevice::WriteOnly) && window->grab().toImage().save(&buffer, "PNG") &&
                kartivo::replaceFile(png_, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        endDialog(saved ? platform::IdOk : platform::IdCancel);
      });
    }
    return true;
  }

 private:
  bool english_;
  platform::QtHost& host_;
  std::string png_;
};

}  // namespace

int main(int argc, char** argv) {
  int number = 0;
  bool english = false;
  std::string png;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--english") == 0) {
      english = true;
    } else if (std::strcmp(argv[i], "--png") == 0) {
      if (++i >= argc) return usage();
      png = argv[i];
    } else if (number == 0) {
      char* end = nullptr;
      const long n = std::strtol(argv[i], &end, 10);
      if (end == argv[i] || *end != '\0' || n <= 0 || n > 65535) return usage();
      number = static_cast<int>(n);
    } else {
      return usage();
    }
  }
  if (number == 0) return usage();
  const platform::DialogTemplate* t = resources::findDialogTemplate(number);
  if (!t) {
    std::fprintf(stderr, "kartivo-preview: no dialog template %d\n", number);
    return 1;
  }

  // A picture needs no screen: render it offscreen whatever the session offers.
  if (!png.empty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::QtHost host;
  PreviewDialog dialog(t, english, host, png);
  dialog.doModal();
  if (!png.empty() && !dialog.saved) {
    std::fprintf(stderr, "kartivo-preview: cannot write %s\n", png.c_str());
    return 1;
  }
  return 0;
}
