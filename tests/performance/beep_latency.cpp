// perf_beep_latency: how long the beep takes from the call to sound, on this machine's
// default audio output, through the program's Qt player (go.wav loaded once). Prints
// figures; not a test.
//
//   perf_beep_latency [GO.WAV] [REPEATS] [GAP_MS]
//
// For each play() it measures the time until play() returns, until QSoundEffect reports
// playing, and, when standard input is a raw capture of the output (16-bit mono 44.1 kHz,
// e.g. `parec --raw --format=s16le --channels=1 --rate=44100 --latency-msec=1 -d SINK.monitor |
// perf_beep_latency`), until the first sample of the beep arrives there: an upper bound of
// the call-to-sound delay (the capture adds its own latency).

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSoundEffect>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/qt_sound.h"

namespace {

using Clock = std::chrono::steady_clock;

// The capture on standard input: the time the first loud sample after `armedAt` arrived.
struct Capture {
  std::atomic<bool> running{true};
  std::atomic<long long> armedAt{0};
  std::atomic<long long> heardAt{0};
  std::thread reader;

  void start() {
    if (::isatty(0)) return;
    ::fcntl(0, F_SETFL, ::fcntl(0, F_GETFL) | O_NONBLOCK);
    reader = std::thread([this] {
      std::vector<short> buffer(2048);
      while (running) {
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0) continue;
        const ssize_t n = ::read(0, buffer.data(), buffer.size() * sizeof(short));
        if (n <= 0) continue;
        const long long now = Clock::now().time_since_epoch().count();
        if (armedAt == 0 || heardAt != 0) continue;
        for (ssize_t i = 0; i < n / 2; ++i) {
          if (std::abs(buffer[static_cast<std::size_t>(i)]) > 2000) {
            heardAt = now;
            break;
          }
        }
      }
    });
  }
  void stop() {
    running = false;
    if (reader.joinable()) reader.join();
  }
};

double ms(long long ns) { return static_cast<double>(ns) / 1e6; }

void summary(const char* what, std::vector<double> v) {
  if (v.empty()) {
    std::printf("%-34s no figures\n", what);
    return;
  }
  std::sort(v.begin(), v.end());
  std::printf("%-34s median %7.2f ms, min %7.2f, max %7.2f (%zu plays)\n", what, v[v.size() / 2], v.front(), v.back(),
              v.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : KARTIVO_SOURCE_DIR "/samples/go.wav";
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 20;
  const int gapMs = argc > 3 ? std::atoi(argv[3]) : 400;  // the beep lasts 150 ms
  QApplication app(argc, argv);
  platform::QtSoundPlayer player;
  Capture capture;
  capture.start();

  QElapsedTimer loading;
  loading.start();
  player.preload(path);
  QSoundEffect* effect = player.effect(path);
  if (!effect) {
    std::fprintf(stderr, "perf_beep_latency: cannot read %s\n", path.c_str());
    return 1;
  }
  while (effect->status() == QSoundEffect::Loading && loading.elapsed() < 5000) QApplication::processEvents();
  std::printf("go.wav: status %d after %.1f ms of loading (2 ready, 3 error)\n", static_cast<int>(effect->status()),
              static_cast<double>(loading.nsecsElapsed()) / 1e6);

  std::vector<double> returned, playing, heard;
  long long calledAt = 0;
  int finished = 0;
  QObject::connect(effect, &QSoundEffect::playingChanged, [&] {
    if (effect->isPlaying() && calledAt) playing.push_back(ms(Clock::now().time_since_epoch().count() - calledAt));
    if (!effect->isPlaying()) ++finished;
  });
  for (int i = 0; i < repeats; ++i) {
    capture.heardAt = 0;
    calledAt = Clock::now().time_since_epoch().count();
    capture.armedAt = calledAt;
    player.play(path);
    returned.push_back(ms(Clock::now().time_since_epoch().count() - calledAt));
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < gapMs) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (capture.heardAt) heard.push_back(ms(capture.heardAt - calledAt));
  }
  capture.stop();
  summary("play() returns after", returned);
  summary("QSoundEffect playing after", playing);
  summary("first beep sample captured after", heard);
  std::printf("plays that finished by themselves or were stopped: %d\n", finished);
  return 0;
}
