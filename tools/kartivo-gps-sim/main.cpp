// kartivo-gps-sim: a GPS receiver on a car driving laps of a circuit, on a car launched from
// a standstill, or the replay of a recorded NMEA file, to standard output, a file or a
// pseudo-terminal.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "gpssim/circuit.h"
#include "gpssim/launch.h"
#include "gpssim/output.h"
#include "gpssim/replay.h"
#include "gpssim/simulator.h"
#include "gpssim/stream.h"
#include "gpssim/track.h"
#include "gpssim/ublox_stream.h"
#include "kartivo_version.h"
#include "track/splits_file.h"

namespace {

const char* const usage =
    "Usage: kartivo-gps-sim [OPTIONS] CIRCUIT\n"
    "       kartivo-gps-sim [OUTPUT OPTIONS] --replay FILE\n"
    "       kartivo-gps-sim --write-track FILE CIRCUIT\n"
    "       kartivo-gps-sim --write-splits FILE --splits N CIRCUIT\n"
    "       kartivo-gps-sim --launch [LAUNCH OPTIONS] [OUTPUT OPTIONS]\n"
    "\n"
    "Emits the NMEA 0183 sentences ($GPGGA, $GPGSA, $GPGSV once a second, $GPRMC; CR LF)\n"
    "of a car driving laps of CIRCUIT, and reports the exact instants at which its path\n"
    "crosses the start line, with the lap times between them. The car starts at the first\n"
    "point, drives until it has crossed the start line LAPS + 1 times, then the run-out.\n"
    "\n"
    "Session:\n"
    "  --rate HZ             fixes per second: 1, 5, 10 or 25 (default 1); times are\n"
    "                        written to the tenth, to the hundredth at 25 Hz\n"
    "  --gga-every N         GGA (and GSA) with every Nth fix only, 1 to 100 (default 1);\n"
    "                        RMC, which carries the position too, with every fix\n"
    "  --no-gsa              a receiver that sends no GSA (satellites only in GGA)\n"
    "  --laps N              timed laps, 1 to 1000 (default 1)\n"
    "  --noise METRES        standard deviation of the position noise, east and north\n"
    "                        (default 0)\n"
    "  --seed N              seed of the noise and of the lap spread (default 1)\n"
    "  --satellites N        satellites in use, 0 to 12, in GGA, GSA and GSV (default 8);\n"
    "                        below 3 the receiver reports no fix\n"
    "  --altitude METRES     GGA altitude (default: the circuit's, else 100)\n"
    "  --altitude-wander METRES\n"
    "                        the GGA altitude drifts slowly within +-METRES, 0 to 100\n"
    "                        (swells of 240 s and 67 s, phases from the seed; default 0)\n"
    "  --origin LAT,LON      moves the circuit so that its first point lies at LAT,LON\n"
    "                        (degrees, latitude -85 to 85), keeping its shape, size and\n"
    "                        bearings on the ground; also for --write-track\n"
    "  --start HH:MM:SS[.s]  UTC time of the first fix (default 10:00:00.0)\n"
    "  --date YYYY-MM-DD     UTC date of the first fix (default 2026-06-01)\n"
    "  --lap-spread PERCENT  each lap's speeds scaled by a random factor within\n"
    "                        +-PERCENT, 0 to 50 (default 0: every lap alike)\n"
    "  --run-out METRES      distance driven after the last crossing (default 100)\n"
    "  --crossings FILE      the crossing report to FILE instead of standard error\n"
    "  --write-splits FILE   writes N split lines (--splits N, 1 to 9, default 2) evenly\n"
    "                        along the circuit's points, across the way driven, 40 m wide\n"
    "                        (a NAME.splits.txt beside the track file)\n"
    "  --write-track FILE    writes the circuit's track file (line 1 of a\n"
    "                        NAME.resultat.txt: the start line, also as finish line) and exits\n"
    "\n"
    "Launch (--launch): a standing start on a straight for the performance tests. The car\n"
    "stands, accelerates evenly (--accel) or by phases (--profile) up to --top-speed, brakes\n"
    "once --brake-after metres from where it stood, and stands again. Times are written to\n"
    "the hundredth. The report gives the exact instants of the launch, of moving (above\n"
    "1.5 km/h), of the rollout (0.3 m covered), of every 10 km/h, of 400 m and 1000 m, of\n"
    "the braking and of the stop. Also: --rate (1, 5, 10 or 25;\n"
    "default 10), --noise, --seed, --satellites, --altitude, --origin (the standing\n"
    "point; default 47.2,-1.55), --start, --date, --crossings FILE (the report).\n"
    "  --accel M/S2          one acceleration all the way (default 5)\n"
    "  --profile S:A,S:A,... phases of S seconds at A m/s^2 (0 for a gear shift); the last\n"
    "                        one lasts until the top speed\n"
    "  --top-speed KMH       speed held once reached (default 250)\n"
    "  --wait S              standing before the launch (default 5)\n"
    "  --brake-after METRES  braking point from the standing point (default 1200)\n"
    "  --brake M/S2          braking (default 8)\n"
    "  --heading DEGREES     true course of the straight (default 30)\n"
    "  --speed-noise KMH     standard deviation of the reported speed (default 0)\n"
    "  --grade PERCENT       the straight climbs PERCENT % (falls when negative), -30 to 30;\n"
    "                        the GGA altitude follows the distance (default 0)\n"
    "Report: '#' comment lines, then one line per instant\n"
    "  label;hh:mm:ss.sss (UTC);seconds since the first fix;metres;km/h;max km/h\n"
    "\n"
    "Output (simulation and replay):\n"
    "  --output FILE         write to FILE instead of standard output\n"
    "  --pty                 open a pseudo-terminal, print \"pty: /dev/pts/N\" on standard\n"
    "                        error and write to it until done or killed\n"
    "  --speed FACTOR        pace: 1 real time (default), 2 twice as fast, 0 as fast as\n"
    "                        possible\n"
    "  --replay FILE         replay a recorded NMEA file at the pace of its GGA/RMC times,\n"
    "                        byte for byte\n"
    "\n"
    "u-blox receiver (--ublox GEN, with --pty and a circuit): a u-blox receiver of\n"
    "generation GEN (6 to 10) that drives the circuit again and again, in real time, at the\n"
    "rate it is set to (--rate at first; times to the hundredth), and answers MON-VER,\n"
    "CFG-RATE and CFG-MSG (up to 8; 9 too), CFG-VALSET (9 and 10) and CFG-PRT with ACK-ACK\n"
    "or ACK-NAK.\n"
    "  --ublox-nak           refuses every configuration frame\n"
    "  --ublox-silent        answers nothing\n"
    "  --ublox-keep-rate     acknowledges a new rate and keeps the old one\n"
    "  --help                this text\n"
    "  --version             the version\n"
    "\n"
    "Crossing report: '#' comment lines, then one line per crossing\n"
    "  number;hh:mm:ss.sss (UTC);seconds since the first fix;lap time (s);lap time\n"
    "crossing 0 begins lap 1 and has no lap time.\n"
    "\n"
    "Circuit file (text, ';' between fields, '.' decimal point, '#' comment lines):\n"
    "  name;TEXT                       optional name\n"
    "  altitude;METRES                 optional altitude\n"
    "  start;LAT_A;LON_A;LAT_B;LON_B   optional start line end points (degrees);\n"
    "                                  default: through the first point, perpendicular\n"
    "                                  to the first segment, 25 m wide\n"
    "  LATITUDE;LONGITUDE;SPEED_KMH    three or more points (degrees, north and east\n"
    "                                  positive; km/h): a closed polyline driven in file\n"
    "                                  order, the last point joined to the first; the\n"
    "                                  car accelerates evenly from point to point;\n"
    "                                  the start line must cut it once a lap\n";

volatile std::sig_atomic_t stopRequested = 0;
void onStopSignal(int) { stopRequested = 1; }

int usageError(const std::string& message) {
  std::fprintf(stderr, "kartivo-gps-sim: %s\nTry kartivo-gps-sim --help\n", message.c_str());
  return 2;
}

int failure(const std::string& message) {
  std::fprintf(stderr, "kartivo-gps-sim: %s\n", message.c_str());
  return 1;
}

bool parseInteger(const std::string& text, long long min, long long max, long long& value) {
  if (text.empty() || text.size() > 12) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < min || v > max) return false;
  value = v;
  return true;
}

bool twoDigitsAt(const std::string& s, std::size_t at, int& v) {
  if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
  v = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

// HH:MM:SS or HH:MM:SS.s
bool parseTimeOfDay(const std::string& s, std::int64_t& tenths) {
  int h, m, sec, t = 0;
  if (s.size() != 8 && s.size() != 10) return false;
  if (!twoDigitsAt(s, 0, h) || s[2] != ':' || !twoDigitsAt(s, 3, m) || s[5] != ':' || !twoDigitsAt(s, 6, sec))
    return false;
  if (s.size() == 10) {
    if (s[8] != '.' || s[9] < '0' || s[9] > '9') return false;
    t = s[9] - '0';
  }
  if (h > 23 || m > 59 || sec > 59) return false;
  tenths = ((h * 60 + m) * 60 + sec) * 10 + t;
  return true;
}

bool parseDate(const std::string& s, gpssim::CalendarDate& date) {
  int c, y, m, d;
  if (s.size() != 10 || !twoDigitsAt(s, 0, c) || !twoDigitsAt(s, 2, y) || s[4] != '-' || !twoDigitsAt(s, 5, m) ||
      s[7] != '-' || !twoDigitsAt(s, 8, d))
    return false;
  date = {c * 100 + y, m, d};
  return gpssim::validDate(date);
}

// LAT,LON in degrees.
bool parseOrigin(const std::string& s, gpssim::GeoPoint& origin) {
  const std::size_t comma = s.find(',');
  if (comma == std::string::npos) return false;
  gpssim::GeoPoint p;
  if (!gpssim::parseNumber(std::string_view(s).substr(0, comma), p.latitude) ||
      !gpssim::parseNumber(std::string_view(s).substr(comma + 1), p.longitude))
    return false;
  if (p.latitude < -85.0 || p.latitude > 85.0 || p.longitude < -180.0 || p.longitude > 180.0) return false;
  origin = p;
  return true;
}

bool readWholeFile(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  text = s.str();
  return true;
}

// The launch scenario: its report first (all instants are known before the first fix),
// then the fixes at their pace.
int runLaunch(const gpssim::LaunchOptions& options, const std::string& outputPath, bool pty,
              const std::string& reportPath, double speed) {
  gpssim::CLaunchSimulator sim(options);
  if (!sim.ok()) return failure("launch: " + sim.error());
  std::FILE* report = stderr;
  if (!reportPath.empty()) {
    report = std::fopen(reportPath.c_str(), "w");
    if (!report) return failure("cannot create " + reportPath + ": " + std::strerror(errno));
  }
  std::fputs(gpssim::launchReport(sim).c_str(), report);
  std::fflush(report);
  if (report != stderr && std::fclose(report) != 0) return failure("cannot write " + reportPath);

  std::string error;
  int fd = STDOUT_FILENO;
  std::string outName = "standard output";
  gpssim::CPseudoTerminal terminal;
  if (!outputPath.empty()) {
    fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failure("cannot create " + outputPath + ": " + std::strerror(errno));
    outName = outputPath;
  } else if (pty) {
    if (!terminal.open(error)) return failure(error);
    fd = terminal.masterFd();
    outName = terminal.slavePath();
    std::fprintf(stderr, "pty: %s\n", terminal.slavePath().c_str());
    std::fflush(stderr);
  }
  gpssim::FdSink sink(fd, outName);
  gpssim::SteadyClock clock;
  gpssim::PacedWriter writer(sink, clock, speed);
  bool written = true;
  for (gpssim::LaunchFix fix; written && sim.next(fix);)
    written = writer.writeAt(fix.seconds, sim.sentences(fix), error);
  if (pty && written) terminal.waitDrained(2.0);
  int status = written ? 0 : failure(error);
  if (!outputPath.empty() && ::close(fd) != 0 && status == 0)
    status = failure("cannot write " + outputPath + ": " + std::strerror(errno));
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  gpssim::SimOptions options;
  std::string circuitPath, replayPath, outputPath, crossingsPath, trackPath, splitsPath;
  long long splitCount = 2;
  bool pty = false;
  double speed = 1.0;
  bool simulationOption = false;
  std::optional<gpssim::GeoPoint> origin;
  gpssim::LaunchOptions launch;
  bool launchMode = false, launchOption = false, circuitOption = false;
  long long rate = 0;  // not given: 1 Hz, or 10 Hz with --launch
  std::optional<gpssim::UbloxFaults> ublox;
  gpssim::UbloxFaults ubloxFaults;
  bool ubloxFault = false;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasValue = false;
    if (arg.rfind("--", 0) == 0) {
      const std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasValue = true;
      }
    }
    auto takeValue = [&](std::string& out) {
      if (hasValue) {
        out = value;
        return true;
      }
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    auto number = [&](double min, double max, double& out) {
      std::string text;
      if (!takeValue(text)) return false;
      double v;
      if (!gpssim::parseNumber(text, v) || v < min || v > max) return false;
      out = v;
      return true;
    };
    auto integer = [&](long long min, long long max, long long& out) {
      std::string text;
      return takeValue(text) && parseInteger(text, min, max, out);
    };
    long long n;
    double d;
    std::string text;

    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      return 0;
    } else if (arg == "--version") {
      printKartivoVersion("kartivo-gps-sim");
      return 0;
    } else if (arg == "--rate") {
      if (!integer(1, 25, n) || (n != 1 && n != 5 && n != 10 && n != 25)) return usageError("--rate takes 1, 5, 10 or 25");
      rate = n;
      simulationOption = true;
    } else if (arg == "--ublox") {
      if (!integer(6, 10, n)) return usageError("--ublox takes a u-blox generation from 6 to 10");
      ubloxFaults.generation = static_cast<int>(n);
      ublox = ubloxFaults;
    } else if (arg == "--ublox-nak" || arg == "--ublox-silent" || arg == "--ublox-keep-rate") {
      if (hasValue) return usageError(arg + " takes no value");
      ubloxFault = true;
      (arg == "--ublox-nak" ? ubloxFaults.nak : arg == "--ublox-silent" ? ubloxFaults.silent : ubloxFaults.keepRate) =
          true;
    } else if (arg == "--launch") {
      if (hasValue) return usageError("--launch takes no value");
      launchMode = true;
    } else if (arg == "--accel") {
      if (!number(0.1, 30, d)) return usageError("--accel takes m/s^2 from 0.1 to 30");
      launch.profile = {{0, d}};
      launchOption = true;
    } else if (arg == "--profile") {
      if (!takeValue(text) || !gpssim::parseProfile(text, launch.profile))
        return usageError("--profile takes SECONDS:ACCEL,SECONDS:ACCEL,... (m/s^2)");
      launchOption = true;
    } else if (arg == "--top-speed") {
      if (!number(10, 500, launch.topSpeedKmh)) return usageError("--top-speed takes km/h from 10 to 500");
      launchOption = true;
    } else if (arg == "--wait") {
      if (!number(0, 3600, launch.waitSeconds)) return usageError("--wait takes seconds from 0 to 3600");
      launchOption = true;
    } else if (arg == "--brake-after") {
      if (!number(1, 100000, launch.brakeAfterMetres)) return usageError("--brake-after takes metres from 1 to 100000");
      launchOption = true;
    } else if (arg == "--brake") {
      if (!number(0.5, 30, launch.brakeAccel)) return usageError("--brake takes m/s^2 from 0.5 to 30");
      launchOption = true;
    } else if (arg == "--heading") {
      if (!number(-360, 360, launch.headingDegrees)) return usageError("--heading takes degrees from -360 to 360");
      launchOption = true;
    } else if (arg == "--speed-noise") {
      if (!number(0, 50, launch.speedNoiseKmh)) return usageError("--speed-noise takes km/h from 0 to 50");
      launchOption = true;
    } else if (arg == "--grade") {
      if (!number(-30, 30, launch.gradePercent)) return usageError("--grade takes a percentage from -30 to 30");
      launchOption = true;
    } else if (arg == "--laps") {
      if (!integer(1, 1000, n)) return usageError("--laps takes a number of laps from 1 to 1000");
      options.laps = static_cast<int>(n);
      simulationOption = true;
      circuitOption = true;
    } else if (arg == "--noise") {
      if (!number(0, 100, d)) return usageError("--noise takes metres from 0 to 100");
      options.noiseMetres = d;
      simulationOption = true;
    } else if (arg == "--seed") {
      if (!integer(0, 4294967295LL, n)) return usageError("--seed takes a whole number from 0 to 4294967295");
      options.seed = static_cast<std::uint32_t>(n);
      simulationOption = true;
    } else if (arg == "--gga-every") {
      if (!integer(1, 100, n)) return usageError("--gga-every takes a number from 1 to 100");
      options.ggaEvery = static_cast<int>(n);
      simulationOption = true;
    } else if (arg == "--no-gsa") {
      options.gsa = false;
      simulationOption = true;
    } else if (arg == "--satellites") {
      if (!integer(0, 12, n)) return usageError("--satellites takes a number from 0 to 12");
      options.satellites = static_cast<int>(n);
      simulationOption = true;
    } else if (arg == "--altitude") {
      if (!number(-1000, 10000, d)) return usageError("--altitude takes metres from -1000 to 10000");
      options.altitude = d;
      simulationOption = true;
    } else if (arg == "--altitude-wander") {
      if (!number(0, 100, d)) return usageError("--altitude-wander takes metres from 0 to 100");
      options.altitudeWanderMetres = d;
      simulationOption = true;
      circuitOption = true;
    } else if (arg == "--origin") {
      gpssim::GeoPoint place;
      if (!takeValue(text) || !parseOrigin(text, place))
        return usageError("--origin takes LATITUDE,LONGITUDE in degrees (latitude -85 to 85)");
      origin = place;
      simulationOption = true;
    } else if (arg == "--start") {
      if (!takeValue(text) || !parseTimeOfDay(text, options.startTenths))
        return usageError("--start takes a UTC time HH:MM:SS or HH:MM:SS.s");
      simulationOption = true;
    } else if (arg == "--date") {
      if (!takeValue(text) || !parseDate(text, options.date))
        return usageError("--date takes a date YYYY-MM-DD from 2000 to 2099");
      simulationOption = true;
    } else if (arg == "--lap-spread") {
      if (!number(0, 50, d)) return usageError("--lap-spread takes a percentage from 0 to 50");
      options.lapSpreadPercent = d;
      simulationOption = true;
      circuitOption = true;
    } else if (arg == "--run-out") {
      if (!number(0, 100000, d)) return usageError("--run-out takes metres from 0 to 100000");
      options.runOutMetres = d;
      simulationOption = true;
      circuitOption = true;
    } else if (arg == "--crossings") {
      if (!takeValue(crossingsPath) || crossingsPath.empty()) return usageError("--crossings takes a file name");
      simulationOption = true;
    } else if (arg == "--write-splits") {
      if (!takeValue(splitsPath) || splitsPath.empty()) return usageError("--write-splits takes a file name");
    } else if (arg == "--splits") {
      if (!integer(1, 9, splitCount)) return usageError("--splits takes a number from 1 to 9");
    } else if (arg == "--write-track") {
      if (!takeValue(trackPath) || trackPath.empty()) return usageError("--write-track takes a file name");
    } else if (arg == "--output") {
      if (!takeValue(outputPath) || outputPath.empty()) return usageError("--output takes a file name");
    } else if (arg == "--pty") {
      if (hasValue) return usageError("--pty takes no value");
      pty = true;
    } else if (arg == "--speed") {
      if (!number(0, 1e6, speed)) return usageError("--speed takes a factor: 0 (as fast as possible) or more");
    } else if (arg == "--replay") {
      if (!takeValue(replayPath) || replayPath.empty()) return usageError("--replay takes a file name");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option " + arg);
    } else {
      if (!circuitPath.empty()) return usageError("one circuit at most");
      circuitPath = arg;
    }
  }

  if (!outputPath.empty() && pty) return usageError("--output and --pty exclude each other");
  if (ubloxFault && !ublox) return usageError("--ublox-nak, --ublox-silent and --ublox-keep-rate go with --ublox");
  if (ublox) {
    if (!pty || launchMode || !replayPath.empty() || !trackPath.empty() || circuitPath.empty())
      return usageError("--ublox takes a circuit and --pty");
    ubloxFaults.generation = ublox->generation;
  }
  if (launchOption && !launchMode)
    return usageError(
        "--accel, --profile, --top-speed, --wait, --brake-after, "
        "--brake, --heading, --speed-noise and --grade go with --launch");
  if (launchMode) {
    if (!circuitPath.empty() || !replayPath.empty() || !trackPath.empty() || circuitOption)
      return usageError(
          "--launch takes no circuit, --replay, --write-track, --laps, --lap-spread, --run-out "
          "or --altitude-wander");
    launch.rateHz = rate == 0 ? 10 : static_cast<int>(rate);
    launch.noiseMetres = options.noiseMetres;
    launch.seed = options.seed;
    launch.satellites = options.satellites;
    if (options.altitude) launch.altitude = *options.altitude;
    if (origin) launch.origin = *origin;
    launch.startHundredths = options.startTenths * 10;
    launch.date = options.date;
    return runLaunch(launch, outputPath, pty, crossingsPath, speed);
  }
  options.rateHz = rate == 0 ? 1 : static_cast<int>(rate);
  if (!replayPath.empty()) {
    if (!circuitPath.empty()) return usageError("--replay takes no circuit");
    if (simulationOption || !trackPath.empty()) return usageError("only output options go with --replay");
  } else if (circuitPath.empty()) {
    return usageError("no circuit given");
  }

  std::string error;
  gpssim::Circuit circuit;
  std::string replayData;
  if (replayPath.empty()) {
    if (!gpssim::loadCircuit(circuitPath, circuit, error)) return failure(error);
    if (origin) circuit = gpssim::movedCircuit(circuit, *origin);
  } else if (!readWholeFile(replayPath, replayData, error)) {
    return failure(error);
  }

  if (!splitsPath.empty()) {
    if (!trackPath.empty() || !outputPath.empty() || pty || !crossingsPath.empty())
      return usageError("--write-splits writes the splits file only");
    std::vector<GeodeticLine> splits;
    const std::size_t n = circuit.points.size();
    for (long long k = 1; k <= splitCount && n >= 2; ++k) {
      const std::size_t i = static_cast<std::size_t>(k) * n / static_cast<std::size_t>(splitCount + 1);
      const gpssim::GeoPoint& a = circuit.points[std::min(i, n - 2)].position;
      const gpssim::GeoPoint& b = circuit.points[std::min(i, n - 2) + 1].position;
      GeodeticLine g;
      if (splitAcross(a.latitude, a.longitude, b.latitude, b.longitude, g)) splits.push_back(g);
    }
    if (splits.empty()) return failure(circuitPath + ": no place for a split line");
    if (!writeSplitsFile(splitsPath, splits)) return failure("cannot write the splits file " + splitsPath);
    return 0;
  }

  if (!trackPath.empty()) {
    if (!outputPath.empty() || pty || !crossingsPath.empty())
      return usageError("--write-track writes the track file only");
    gpssim::CGpsSimulator sim(circuit, options);  // for the altitude and the checks
    if (!sim.ok()) return failure(circuitPath + ": " + sim.error());
    if (!writeTrackFile(trackPath, gpssim::trackDefinition(circuit, sim.altitude())))
      return failure("cannot write the track file " + trackPath);
    return 0;
  }

  if (ublox) {
    gpssim::CGpsSimulator sim(circuit, options);
    if (!sim.ok()) return failure(circuitPath + ": " + sim.error());
    gpssim::CPseudoTerminal terminal;
    if (!terminal.open(error)) return failure(error);
    std::fprintf(stderr, "pty: %s\n", terminal.slavePath().c_str());
    std::fflush(stderr);
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    gpssim::CUbloxReceiver receiver(ubloxFaults, options.rateHz);
    return gpssim::serveUblox(sim, receiver, terminal, &stopRequested, error) ? 0 : failure(error);
  }

  std::unique_ptr<gpssim::CGpsSimulator> sim;
  if (replayPath.empty()) {
    sim = std::make_unique<gpssim::CGpsSimulator>(circuit, options);
    if (!sim->ok()) return failure(circuitPath + ": " + sim->error());
  }

  // The crossing report: opened before any output so that a bad name fails early.
  std::FILE* report = stderr;
  if (!crossingsPath.empty()) {
    report = std::fopen(crossingsPath.c_str(), "w");
    if (!report) return failure("cannot create " + crossingsPath + ": " + std::strerror(errno));
  }

  int fd = STDOUT_FILENO;
  std::string outName = "standard output";
  gpssim::CPseudoTerminal terminal;
  if (!outputPath.empty()) {
    fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failure("cannot create " + outputPath + ": " + std::strerror(errno));
    outName = outputPath;
  } else if (pty) {
    if (!terminal.open(error)) return failure(error);
    fd = terminal.masterFd();
    outName = terminal.slavePath();
    std::fprintf(stderr, "pty: %s\n", terminal.slavePath().c_str());
    std::fflush(stderr);
  }

  gpssim::FdSink sink(fd, outName);
  gpssim::SteadyClock clock;
  gpssim::PacedWriter writer(sink, clock, speed);
  bool written;
  // The first error of the crossing report file (a full disk), reported at the end.
  int reportError = 0;
  auto flushReport = [&] {
    if (std::fflush(report) != 0 && report != stderr && reportError == 0) reportError = errno ? errno : EIO;
  };
  if (sim) {
    std::fputs(gpssim::crossingReportHeader(*sim).c_str(), report);
    flushReport();
    written = gpssim::streamSession(
        *sim, writer,
        [&](const gpssim::Crossing& c) {
          std::fputs(gpssim::crossingReportLine(*sim, c).c_str(), report);
          flushReport();
        },
        error);
  } else {
    written = gpssim::replay(replayData, writer, error);
  }
  if (pty && written) terminal.waitDrained(2.0);
  int status = written ? 0 : failure(error);
  if (!outputPath.empty() && ::close(fd) != 0 && status == 0)
    status = failure("cannot write " + outputPath + ": " + std::strerror(errno));
  if (report != stderr) {
    if (std::fclose(report) != 0 && reportError == 0) reportError = errno ? errno : EIO;
    if (reportError != 0 && status == 0)
      status = failure("cannot write " + crossingsPath + ": " + std::strerror(reportError));
  }
  return status;
}
