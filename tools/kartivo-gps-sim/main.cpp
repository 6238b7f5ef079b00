// kartivo-gps-sim: a GPS receiver on a car driving laps of a circuit, on a car launched from
// a standstill, or the replay of a recorded NMEA file, to standard output, a file or a
// pseudo-terminal.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
#include <type_traits>
#include <vector>

#include "gpssim/circuit.h"
#include "gpssim/launch.h"
#include "gpssim/output.h"
#include "gpssim/replay.h"
#include "gpssim/simulator.h"
#include "gpssim/stream.h"
#include "gpssim/track.h"
#include "gpssim/ublox_stream.h"
#include "option_table.h"
#include "track/splits_file.h"

namespace {

// usage() joins these five texts with the help lines of the option table. Nothing is put between
// the parts, so each text has to end with its own line break.
const char* const usageIntro =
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
    "Session:\n";
// Stands in for the help text of --launch, whose table entry has none, and names the session
// options that runLaunch carries over.
const char* const launchIntro =
    "\n"
    "Launch (--launch): a standing start on a straight for the performance tests. The car\n"
    "stands, accelerates evenly (--accel) or by phases (--profile) up to --top-speed, brakes\n"
    "once --brake-after metres from where it stood, and stands again. Times are written to\n"
    "the hundredth. The report gives the exact instants of the launch, of moving (above\n"
    "1.5 km/h), of the rollout (0.3 m covered), of every 10 km/h, of 400 m and 1000 m, of\n"
    "the braking and of the stop. Also: --rate (1, 5, 10 or 25;\n"
    "default 10), --noise, --seed, --satellites, --altitude, --origin (the standing\n"
    "point; default 47.2,-1.55), --start, --date, --crossings FILE (the report).\n";
// Begins with the line format of the launch report because it is printed straight after the launch
// options; the output section starts with its last line.
const char* const outputIntro =
    "Report: '#' comment lines, then one line per instant\n"
    "  label;hh:mm:ss.sss (UTC);seconds since the first fix;metres;km/h;max km/h\n"
    "\n"
    "Output (simulation and replay):\n";
// --ublox has no help text in its table entry, so this paragraph describes it; the three fault
// options follow with their own lines.
const char* const ubloxIntro =
    "\n"
    "u-blox receiver (--ublox GEN, with --pty and a circuit): a u-blox receiver of\n"
    "generation GEN (6 to 10) that drives the circuit again and again, in real time, at the\n"
    "rate it is set to (--rate at first; times to the hundredth), and answers MON-VER,\n"
    "CFG-RATE and CFG-MSG (up to 8; 9 too), CFG-VALSET (9 and 10) and CFG-PRT with ACK-ACK\n"
    "or ACK-NAK.\n";
// --help and --version have no entry in the option table, so their lines are written out here.
const char* const usageEnd =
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

// Set in a signal handler and read by the loop of serveUblox through a pointer: volatile makes the
// loop read it afresh, and sig_atomic_t is a type that the language lets a handler store into.
volatile std::sig_atomic_t stopRequested = 0;
void onStopSignal(int) { stopRequested = 1; }

// Status 2 marks a wrong command line, status 1 from failure() a run that could not be done, so a
// script can tell them apart. Both return the status, so a caller can print and leave in one
// statement.
int usageError(const std::string& message) {
  std::fprintf(stderr, "kartivo-gps-sim: %s\nTry kartivo-gps-sim --help\n", message.c_str());
  return 2;
}

int failure(const std::string& message) {
  std::fprintf(stderr, "kartivo-gps-sim: %s\n", message.c_str());
  return 1;
}

// Takes exactly two ASCII digits, so "07" gives 7, and leaves v alone on failure. The length is
// tested first, which refuses a short string before its characters are indexed.
bool twoDigitsAt(const std::string& s, std::size_t at, int& v) {
  if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
  v = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

// HH:MM:SS or HH:MM:SS.s
bool parseTimeOfDay(const std::string& s, std::int64_t& tenths) {
  int h, m, sec, t = 0;
  // The length settles the form before s[2] and s[5] are read. 9:00:00 has 7 characters and is
  // refused: the hour needs its leading zero.
  if (s.size() != 8 && s.size() != 10) return false;
  if (!twoDigitsAt(s, 0, h) || s[2] != ':' || !twoDigitsAt(s, 3, m) || s[5] != ':' || !twoDigitsAt(s, 6, sec))
    return false;
  if (s.size() == 10) {
    if (s[8] != '.' || s[9] < '0' || s[9] > '9') return false;
    t = s[9] - '0';
  }
  // Seconds stop at 59, so a leap second written 23:59:60 is refused.
  if (h > 23 || m > 59 || sec > 59) return false;
  // 10:00:00.5 gives ((10 * 60 + 0) * 60 + 0) * 10 + 5 = 360005 tenths. The largest result is
  // 863999, one tenth before midnight.
  tenths = ((h * 60 + m) * 60 + sec) * 10 + t;
  return true;
}

bool parseDate(const std::string& s, gpssim::CalendarDate& date) {
  int c, y, m, d;
  if (s.size() != 10 || !twoDigitsAt(s, 0, c) || !twoDigitsAt(s, 2, y) || s[4] != '-' || !twoDigitsAt(s, 5, m) ||
      s[7] != '-' || !twoDigitsAt(s, 8, d))
    return false;
  // The year was read as two pairs: 2026 gives c = 20 and y = 26. The date is stored before
  // validDate judges it, so after a false result the caller may hold the refused date and must not
  // use it.
  date = {c * 100 + y, m, d};
  return gpssim::validDate(date);
}

// LAT,LON in degrees.
bool parseOrigin(const std::string& s, gpssim::GeoPoint& origin) {
  const std::size_t comma = s.find(',');
  if (comma == std::string::npos) return false;
  // Filled apart from origin, so a refused text leaves the caller's point as it was.
  gpssim::GeoPoint p;
  if (!gpssim::parseNumber(std::string_view(s).substr(0, comma), p.latitude) ||
      !gpssim::parseNumber(std::string_view(s).substr(comma + 1), p.longitude))
    return false;
  // The bounds themselves are accepted: 85,180 passes, 86,0 does not.
  if (p.latitude < -85.0 || p.latitude > 85.0 || p.longitude < -180.0 || p.longitude > 180.0) return false;
  origin = p;
  return true;
}

bool readWholeFile(const std::string& path, std::string& text, std::string& error) {
  // Binary mode keeps the bytes as recorded, CR LF included, which a replay byte for byte depends
  // on.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream s;
  // Copying an empty file sets the fail bit on s, which is not tested: the text is then empty and
  // the result true.
  s << in.rdbuf();
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  text = s.str();
  return true;
}

// What the command line asks for.
struct SimCommand {
  // The actions made by optionTable write here through references, so a SimCommand must stay at
  // its address while that table is in use. An empty path means that the option was not given.
  gpssim::SimOptions options;
  std::string circuitPath, replayPath, outputPath, crossingsPath, trackPath, splitsPath;
  long long splitCount = 2;
  bool pty = false;
  double speed = 1.0;
  // Set by the simulation() wrapper in optionTable. parseCommandLine reads it to refuse such
  // options with --replay.
  bool simulationOption = false;  // an option of the simulation (not of the output)
  // Kept apart from options because it changes the circuit itself: main moves the points before a
  // simulator is built. runLaunch takes it as the standing point.
  std::optional<gpssim::GeoPoint> origin;
  gpssim::LaunchOptions launch;
  // The first is --launch itself, the second says that an option meant for it was given; the
  // second without the first is a usage error.
  bool launchMode = false, launchOption = false;
  // Narrower than simulationOption: --laps sets both, while --noise sets the other one alone and
  // therefore remains allowed with --launch.
  bool circuitOption = false;  // an option of the circuit's laps only
  // 0 is free to mean "not given" because --rate accepts 1, 5, 10 and 25 alone. main and runLaunch
  // put in their own defaults.
  long long rate = 0;          // not given: 1 Hz, or 10 Hz with --launch
  // Having a value says that --ublox was given. The fault flags collect in ubloxFaults, which is
  // what serveUbloxReceiver passes on, so --ublox-nak works before or after --ublox.
  std::optional<gpssim::UbloxFaults> ublox;
  gpssim::UbloxFaults ubloxFaults;
  bool ubloxFault = false;
};

// The options in the order of the usage text, by its sections.
struct OptionTable {
  // Kept as separate sections so that usage() can put the matching text before each one; all()
  // joins them into the single list the parser needs.
  std::vector<tools::Option> session, launch, output, ublox;

  std::vector<tools::Option> all() const {
    std::vector<tools::Option> options = session;
    // Pointers, because a braced list of the vectors themselves would copy them.
    for (const auto* part : {&launch, &output, &ublox}) options.insert(options.end(), part->begin(), part->end());
    return options;
  }
  std::string usage() const {
    return usageIntro + tools::optionsHelp(session) + launchIntro + tools::optionsHelp(launch) + outputIntro +
           tools::optionsHelp(output) + ubloxIntro + tools::optionsHelp(ublox) + usageEnd;
  }
};

// Ties the option names to the fields of c. The actions keep references into c, so c must outlive
// the table and everything copied from it. Checks that a kind and a range cannot express are made
// in the action, which returns false for a bad value.
OptionTable optionTable(SimCommand& c) {
  using tools::OptionKind;
  using tools::OptionValue;
  // An option of the simulation: marks it given, then stores its value.
  const auto simulation = [&c](tools::OptionAction store, bool ofCircuit = false) -> tools::OptionAction {
    // store is captured by value because the action runs after this factory has returned. Its
    // failure is passed on first, so a refused value marks nothing.
    return [&c, store, ofCircuit](const OptionValue& v, std::string& error) {
      if (!store(v, error)) return false;
      c.simulationOption = true;
      if (ofCircuit) c.circuitOption = true;
      return true;
    };
  };
  // The counterpart for the launch: the mark it leaves lets parseCommandLine refuse --accel or
  // --brake without --launch.
  const auto launchOption = [&c](tools::OptionAction store) -> tools::OptionAction {
    return [&c, store](const OptionValue& v, std::string& error) {
      if (!store(v, error)) return false;
      c.launchOption = true;
      return true;
    };
  };
  // Capturing a reference by reference binds to the field it refers to, not to the parameter, so
  // the action stays valid after the factory returns, for as long as c lives. The factories below
  // rely on the same rule.
  const auto number = [](double& to) -> tools::OptionAction {
    return [&to](const OptionValue& v, std::string&) {
      to = v.number;
      return true;
    };
  };
  // The optional stays empty when the option is absent, so --altitude 0 can be told from no
  // --altitude; runLaunch makes that test.
  const auto optionalNumber = [](std::optional<double>& to) -> tools::OptionAction {
    return [&to](const OptionValue& v, std::string&) {
      to = v.number;
      return true;
    };
  };
  // One factory for fields of different integer types: the value is cast to the type of the field,
  // such as the long long of splitCount.
  const auto whole = [](auto& to) -> tools::OptionAction {
    return [&to](const OptionValue& v, std::string&) {
      to = static_cast<std::remove_reference_t<decltype(to)>>(v.whole);
      return true;
    };
  };
  // A file name, not empty.
  const auto fileName = [](std::string& to) -> tools::OptionAction {
    return [&to](const OptionValue& v, std::string&) {
      to = v.text;
      // An empty name would look like an option not given, since the modes are chosen by testing
      // these paths with empty().
      return !to.empty();
    };
  };
  gpssim::SimOptions& o = c.options;
  gpssim::LaunchOptions& l = c.launch;
  OptionTable t;
  // Entries wrapped in simulation() are refused with --replay; those that also pass true concern
  // the laps and are refused with --launch too. A new option has to be wrapped to match, or it is
  // accepted in modes that do not use it.
  t.session = {
      {.name = "--rate",
       .kind = OptionKind::Whole,
       .min = 1,
       .max = 25,
       .help = "  --rate HZ             fixes per second: 1, 5, 10 or 25 (default 1); times are\n"
               "                        written to the tenth, to the hundredth at 25 Hz\n",
       .apply = simulation([&c](const OptionValue& v, std::string&) {
         // The range from 1 to 25 alone would let 7 through, so the four rates are compared here.
         c.rate = v.whole;
         return v.whole == 1 || v.whole == 5 || v.whole == 10 || v.whole == 25;
       }),
       .badValue = "--rate takes 1, 5, 10 or 25"},
      {.name = "--gga-every",
       .kind = OptionKind::Whole,
       .min = 1,
       .max = 100,
       .help = "  --gga-every N         GGA (and GSA) with every Nth fix only, 1 to 100 (default 1);\n"
               "                        RMC, which carries the position too, with every fix\n",
       .apply = simulation(whole(o.ggaEvery)),
       .badValue = "--gga-every takes a number from 1 to 100"},
      {.name = "--no-gsa",
       .help = "  --no-gsa              a receiver that sends no GSA (satellites only in GGA)\n",
       .apply = simulation(tools::setFlag(o.gsa, false)),
       .ignoresValue = true},
      {.name = "--laps",
       .kind = OptionKind::Whole,
       .min = 1,
       .max = 1000,
       .help = "  --laps N              timed laps, 1 to 1000 (default 1)\n",
       .apply = simulation(whole(o.laps), true),
       .badValue = "--laps takes a number of laps from 1 to 1000"},
      {.name = "--noise",
       .kind = OptionKind::Decimal,
       .min = 0,
       .max = 100,
       .help = "  --noise METRES        standard deviation of the position noise, east and north\n"
               "                        (default 0)\n",
       .apply = simulation(number(o.noiseMetres)),
       .badValue = "--noise takes metres from 0 to 100"},
      {.name = "--seed",
       .kind = OptionKind::Whole,
       .min = 0,
       .max = 4294967295.0,
       .help = "  --seed N              seed of the noise and of the lap spread (default 1)\n",
       .apply = simulation(whole(o.seed)),
       .badValue = "--seed takes a whole number from 0 to 4294967295"},
      {.name = "--satellites",
       .kind = OptionKind::Whole,
       .min = 0,
       .max = 12,
       .help = "  --satellites N        satellites in use, 0 to 12, in GGA, GSA and GSV (default 8);\n"
               "                        below 3 the receiver reports no fix\n",
       .apply = simulation(whole(o.satellites)),
       .badValue = "--satellites takes a number from 0 to 12"},
      {.name = "--altitude",
       .kind = OptionKind::Decimal,
       .min = -1000,
       .max = 10000,
       .help = "  --altitude METRES     GGA altitude (default: the circuit's, else 100)\n",
       .apply = simulation(optionalNumber(o.altitude)),
       .badValue = "--altitude takes metres from -1000 to 10000"},
      {.name = "--altitude-wander",
       .kind = OptionKind::Decimal,
       .min = 0,
       .max = 100,
       .help = "  --altitude-wander METRES\n"
               "                        the GGA altitude drifts slowly within +-METRES, 0 to 100\n"
               "                        (swells of 240 s and 67 s, phases from the seed; default 0)\n",
       .apply = simulation(number(o.altitudeWanderMetres), true),
       .badValue = "--altitude-wander takes metres from 0 to 100"},
      {.name = "--origin",
       .kind = OptionKind::Text,
       .help = "  --origin LAT,LON      moves the circuit so that its first point lies at LAT,LON\n"
               "                        (degrees, latitude -85 to 85), keeping its shape, size and\n"
               "                        bearings on the ground; also for --write-track\n",
       .apply = simulation([&c](const OptionValue& v, std::string&) {
         // Parsed into a local first: c.origin having a value is what makes main move the circuit,
         // so a refused text must not give it one.
         gpssim::GeoPoint place;
         if (!parseOrigin(v.text, place)) return false;
         c.origin = place;
         return true;
       }),
       .badValue = "--origin takes LATITUDE,LONGITUDE in degrees (latitude -85 to 85)"},
      {.name = "--start",
       .kind = OptionKind::Text,
       .help = "  --start HH:MM:SS[.s]  UTC time of the first fix (default 10:00:00.0)\n",
       .apply = simulation([&o](const OptionValue& v, std::string&) { return parseTimeOfDay(v.text, o.startTenths); }),
       .badValue = "--start takes a UTC time HH:MM:SS or HH:MM:SS.s"},
      {.name = "--date",
       .kind = OptionKind::Text,
       .help = "  --date YYYY-MM-DD     UTC date of the first fix (default 2026-06-01)\n",
       .apply = simulation([&o](const OptionValue& v, std::string&) { return parseDate(v.text, o.date); }),
       .badValue = "--date takes a date YYYY-MM-DD from 2000 to 2099"},
      {.name = "--lap-spread",
       .kind = OptionKind::Decimal,
       .min = 0,
       .max = 50,
       .help = "  --lap-spread PERCENT  each lap's speeds scaled by a random factor within\n"
               "                        +-PERCENT, 0 to 50 (default 0: every lap alike)\n",
       .apply = simulation(number(o.lapSpreadPercent), true),
       .badValue = "--lap-spread takes a percentage from 0 to 50"},
      {.name = "--run-out",
       .kind = OptionKind::Decimal,
       .min = 0,
       .max = 100000,
       .help = "  --run-out METRES      distance driven after the last crossing (default 100)\n",
       .apply = simulation(number(o.runOutMetres), true),
       .badValue = "--run-out takes metres from 0 to 100000"},
      {.name = "--crossings",
       .kind = OptionKind::Text,
       .help = "  --crossings FILE      the crossing report to FILE instead of standard error\n",
       .apply = simulation(fileName(c.crossingsPath)),
       .badValue = "--crossings takes a file name"},
      {.name = "--write-splits",
       .kind = OptionKind::Text,
       .help = "  --write-splits FILE   writes N split lines (--splits N, 1 to 9, default 2) evenly\n"
               "                        along the circuit's points, across the way driven, 40 m wide\n"
               "                        (a NAME.splits.txt beside the track file)\n",
       .apply = fileName(c.splitsPath),
       .badValue = "--write-splits takes a file name"},
      {.name = "--splits",
       .kind = OptionKind::Whole,
       .min = 1,
       .max = 9,
       .apply = whole(c.splitCount),
       .badValue = "--splits takes a number from 1 to 9"},
      {.name = "--write-track",
       .kind = OptionKind::Text,
       .help = "  --write-track FILE    writes the circuit's track file (line 1 of a\n"
               "                        NAME.resultat.txt: the start line, also as finish line) and exits\n",
       .apply = fileName(c.trackPath),
       .badValue = "--write-track takes a file name"},
  };
  // --launch sets the mode and is not wrapped; the options after it are, so that giving one
  // without the mode is noticed.
  t.launch = {
      {.name = "--launch", .apply = tools::setFlag(c.launchMode)},
      {.name = "--accel",
       .kind = OptionKind::Decimal,
       .min = 0.1,
       .max = 30,
       .help = "  --accel M/S2          one acceleration all the way (default 5)\n",
       .apply = launchOption([&l](const OptionValue& v, std::string&) {
         // A single phase is also the last one and so lasts until the top speed. It replaces the
         // whole list, so the phases of a --profile given earlier are dropped.
         l.profile = {{0, v.number}};
         return true;
       }),
       .badValue = "--accel takes m/s^2 from 0.1 to 30"},
      {.name = "--profile",
       .kind = OptionKind::Text,
       .help = "  --profile S:A,S:A,... phases of S seconds at A m/s^2 (0 for a gear shift); the last\n"
               "                        one lasts until the top speed\n",
       .apply =
           launchOption([&l](const OptionValue& v, std::string&) { return gpssim::parseProfile(v.text, l.profile); }),
       .badValue = "--profile takes SECONDS:ACCEL,SECONDS:ACCEL,... (m/s^2)"},
      {.name = "--top-speed",
       .kind = OptionKind::Decimal,
       .min = 10,
       .max = 500,
       .help = "  --top-speed KMH       speed held once reached (default 250)\n",
       .apply = launchOption(number(l.topSpeedKmh)),
       .badValue = "--top-speed takes km/h from 10 to 500"},
      {.name = "--wait",
       .kind = OptionKind::Decimal,
       .min = 0,
       .max = 3600,
       .help = "  --wait S              standing before the launch (default 5)\n",
       .apply = launchOption(number(l.waitSeconds)),
       .badValue = "--wait takes seconds from 0 to 3600"},
      {.name = "--brake-after",
       .kind = OptionKind::Decimal,
       .min = 1,
       .max = 100000,
       .help = "  --brake-after METRES  braking point from the standing point (default 1200)\n",
       .apply = launchOption(number(l.brakeAfterMetres)),
       .badValue = "--brake-after takes metres from 1 to 100000"},
      {.name = "--brake",
       .kind = OptionKind::Decimal,
       .min = 0.5,
       .max = 30,
       .help = "  --brake M/S2          braking (default 8)\n",
       .apply = launchOption(number(l.brakeAccel)),
       .badValue = "--brake takes m/s^2 from 0.5 to 30"},
      {.name = "--heading",
       .kind = OptionKind::Decimal,
       .min = -360,
       .max = 360,
       .help = "  --heading DEGREES     true course of the straight (default 30)\n",
       .apply = launchOption(number(l.headingDegrees)),
       .badValue = "--heading takes degrees from -360 to 360"},
      {.name = "--speed-noise",
       .kind = OptionKind::Decimal,
       .min = 0,
       .max = 50,
       .help = "  --speed-noise KMH     standard deviation of the reported speed (default 0)\n",
       .apply = launchOption(number(l.speedNoiseKmh)),
       .badValue = "--speed-noise takes km/h from 0 to 50"},
      {.name = "--grade",
       .kind = OptionKind::Decimal,
       .min = -30,
       .max = 30,
       .help = "  --grade PERCENT       the straight climbs PERCENT % (falls when negative), -30 to 30;\n"
               "                        the GGA altitude follows the distance (default 0)\n",
       .apply = launchOption(number(l.gradePercent)),
       .badValue = "--grade takes a percentage from -30 to 30"},
  };
  // --output, --pty and --speed leave no mark, so they go with laps, a launch and a replay alike.
  t.output = {
      {.name = "--output",
       .kind = OptionKind::Text,
       .help = "  --output FILE         write to FILE instead of standard output\n",
       .apply = fileName(c.outputPath),
       .badValue = "--output takes a file name"},
      {.name = "--pty",
       .help = "  --pty                 open a pseudo-terminal, print \"pty: /dev/pts/N\" on standard\n"
               "                        error and write to it until done or killed\n",
       .apply = tools::setFlag(c.pty)},
      {.name = "--speed",
       .kind = OptionKind::Decimal,
       .min = 0,
       .max = 1e6,
       .help = "  --speed FACTOR        pace: 1 real time (default), 2 twice as fast, 0 as fast as\n"
               "                        possible\n",
       .apply = number(c.speed),
       .badValue = "--speed takes a factor: 0 (as fast as possible) or more"},
      {.name = "--replay",
       .kind = OptionKind::Text,
       .help = "  --replay FILE         replay a recorded NMEA file at the pace of its GGA/RMC times,\n"
               "                        byte for byte\n",
       .apply = fileName(c.replayPath),
       .badValue = "--replay takes a file name"},
  };
  // Besides switching the fault on, it records that one was asked for. Whether --ublox is there
  // too can be judged only after the whole command line has been read, as the options come in any
  // order.
  const auto fault = [&c](bool& to) -> tools::OptionAction {
    return [&c, &to](const OptionValue&, std::string&) {
      c.ubloxFault = true;
      to = true;
      return true;
    };
  };
  t.ublox = {
      {.name = "--ublox",
       .kind = OptionKind::Whole,
       .min = 6,
       .max = 10,
       .apply =
           [&c](const OptionValue& v, std::string&) {
             // The copy serves to show that the option was given. Faults read later go to
             // ubloxFaults and do not reach this copy.
             c.ubloxFaults.generation = static_cast<int>(v.whole);
             c.ublox = c.ubloxFaults;
             return true;
           },
       .badValue = "--ublox takes a u-blox generation from 6 to 10"},
      {.name = "--ublox-nak",
       .help = "  --ublox-nak           refuses every configuration frame\n",
       .apply = fault(c.ubloxFaults.nak)},
      {.name = "--ublox-silent",
       .help = "  --ublox-silent        answers nothing\n",
       .apply = fault(c.ubloxFaults.silent)},
      {.name = "--ublox-keep-rate",
       .help = "  --ublox-keep-rate     acknowledges a new rate and keeps the old one\n",
       .apply = fault(c.ubloxFaults.keepRate)},
  };
  return t;
}

// Where the sentences go: standard output, the file of --output or a pseudo-terminal
// (--pty, its path on standard error).
class SimOutput {
 public:
  // False with `error` when the file cannot be created or the terminal opened.
  bool open(const std::string& path, bool pty, std::string& error) {
    // Remembered for finish(), which has to know whether there is a file to close or a terminal to
    // drain.
    path_ = path;
    pty_ = pty;
    // parseCommandLine has refused --output together with --pty, so the order of these branches
    // decides nothing. With neither, fd_ remains standard output.
    if (!path.empty()) {
      // An existing file is emptied at once, before the first sentence. The mode 0644 is reduced
      // by the umask of the process.
      fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd_ < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
      }
      name_ = path;
    } else if (pty) {
      if (!terminal_.open(error)) return false;
      // The sentences are written to the master side; the reader opens the slave path, which is
      // printed before any sentence is sent.
      fd_ = terminal_.masterFd();
      name_ = terminal_.slavePath();
      std::fprintf(stderr, "pty: %s\n", terminal_.slavePath().c_str());
      std::fflush(stderr);
    }
    return true;
  }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

  // The status of a run that wrote its sentences (or failed with `error`): a terminal's
  // reader gets the time to take them, the file is closed.
  int finish(bool written, const std::string& error) {
    // The wait is for a complete run; after a failed one the error is reported at once.
    if (pty_ && written) terminal_.waitDrained(2.0);
    int status = written ? 0 : failure(error);
    // close() stands before the test of status so that the file is closed after a failed write
    // too. Its own error, which may be a write failure that shows up late, is printed only when
    // nothing failed before. Standard output and the terminal leave path_ empty and are not closed
    // here.
    if (!path_.empty() && ::close(fd_) != 0 && status == 0)
      status = failure("cannot write " + path_ + ": " + std::strerror(errno));
    return status;
  }

 private:
  std::string path_;
  bool pty_ = false;
  // The default makes standard output need no step of its own in open().
  int fd_ = STDOUT_FILENO;
  std::string name_ = "standard output";
  gpssim::CPseudoTerminal terminal_;
};

// The command line into `c`; -1 when it asks for a run, else the exit status (usage and
// version printed, or a usage error).
int parseCommandLine(int argc, char** argv, SimCommand& c) {
  // The table both parses the line and prints the usage, so the two cannot name different options.
  // It writes into c and is dropped on return, while c belongs to main.
  const OptionTable table = optionTable(c);
  const std::vector<tools::Option> options = table.all();
  tools::CommandLineRules rules;
  rules.valueAfterEquals = true;
  rules.missingIsBadValue = true;
  rules.readWhole = tools::digitsOnly<12>;
  // The same number reader as parseOrigin uses, so decimals are written alike in plain values and
  // in LAT,LON.
  rules.readDecimal = [](const std::string& text, double& value) { return gpssim::parseNumber(text, value); };
  rules.operand = [&c](const char* operand, std::string& error) {
    // A second circuit is refused instead of silently replacing the first.
    if (!c.circuitPath.empty()) {
      error = "one circuit at most";
      return false;
    }
    c.circuitPath = operand;
    return true;
  };
  const tools::ParsedCommandLine parsed = tools::parseCommandLine(argc, argv, options, rules);
  // Answered before the error and the checks below are looked at, so --help needs no circuit.
  if (const auto answered = tools::answerHelpOrVersion(
          parsed, [&] { std::fputs(table.usage().c_str(), stdout); }, "kartivo-gps-sim"))
    return *answered;
  if (parsed.outcome == tools::ParsedCommandLine::Error) return usageError(parsed.message);

  // From here on the options are checked against each other. This waits for the end of the parse
  // because an action sees its own option and not those still to come.
  if (!c.outputPath.empty() && c.pty) return usageError("--output and --pty exclude each other");
  if (c.ubloxFault && !c.ublox) return usageError("--ublox-nak, --ublox-silent and --ublox-keep-rate go with --ublox");
  if (c.ublox) {
    // --output needs no test here: --pty is required, and the two together were refused above.
    if (!c.pty || c.launchMode || !c.replayPath.empty() || !c.trackPath.empty() || c.circuitPath.empty())
      return usageError("--ublox takes a circuit and --pty");
    c.ubloxFaults.generation = c.ublox->generation;
  }
  if (c.launchOption && !c.launchMode)
    return usageError(
        "--accel, --profile, --top-speed, --wait, --brake-after, "
        "--brake, --heading, --speed-noise and --grade go with --launch");
  if (c.launchMode) {
    // Shared options such as --rate, --noise and --start set simulationOption but not
    // circuitOption, so they pass. The return below then skips the demand for a circuit.
    if (!c.circuitPath.empty() || !c.replayPath.empty() || !c.trackPath.empty() || c.circuitOption)
      return usageError(
          "--launch takes no circuit, --replay, --write-track, --laps, --lap-spread, --run-out "
          "or --altitude-wander");
    return -1;
  }
  if (!c.replayPath.empty()) {
    if (!c.circuitPath.empty()) return usageError("--replay takes no circuit");
    // A recording brings its own times and positions, so these options could change nothing and
    // are refused instead of ignored. --crossings is among them, as a replay writes no crossing
    // report.
    if (c.simulationOption || !c.trackPath.empty()) return usageError("only output options go with --replay");
  } else if (c.circuitPath.empty()) {
    return usageError("no circuit given");
  }
  return -1;
}

// The launch scenario: its report first (all instants are known before the first fix),
// then the fixes at their pace.
int runLaunch(const SimCommand& c) {
  // The launch has its own options type, so the shared session options are carried over one by
  // one; a new shared option needs a line here to reach the launch.
  gpssim::LaunchOptions options = c.launch;
  // 10 Hz when --rate is absent, against 1 Hz for the laps in main.
  options.rateHz = c.rate == 0 ? 10 : static_cast<int>(c.rate);
  options.noiseMetres = c.options.noiseMetres;
  options.seed = c.options.seed;
  options.satellites = c.options.satellites;
  // Without --altitude or --origin the defaults of LaunchOptions stay in force.
  if (c.options.altitude) options.altitude = *c.options.altitude;
  if (c.origin) options.origin = *c.origin;
  // Tenths become hundredths: 10:00:00.5 is 360005 tenths and gives 3600050.
  options.startHundredths = c.options.startTenths * 10;
  options.date = c.options.date;

  gpssim::CLaunchSimulator sim(options);
  if (!sim.ok()) return failure("launch: " + sim.error());
  // Standard error by default, because standard output may be carrying the sentences.
  std::FILE* report = stderr;
  if (!c.crossingsPath.empty()) {
    report = std::fopen(c.crossingsPath.c_str(), "w");
    if (!report) return failure("cannot create " + c.crossingsPath + ": " + std::strerror(errno));
  }
  std::fputs(gpssim::launchReport(sim).c_str(), report);
  std::fflush(report);
  // fclose writes out what is still buffered, so its result can reveal a full disk. Standard error
  // stays open for later messages.
  if (report != stderr && std::fclose(report) != 0) return failure("cannot write " + c.crossingsPath);

  std::string error;
  // Declared before the sink and the writer that work on its descriptor, so it is destroyed after
  // them.
  SimOutput output;
  if (!output.open(c.outputPath, c.pty, error)) return failure(error);
  gpssim::FdSink sink(output.fd(), output.name());
  gpssim::SteadyClock clock;
  gpssim::PacedWriter writer(sink, clock, c.speed);
  bool written = true;
  // written is tested before next(), so no further fix is computed once a write has failed. The
  // loop also ends when next() returns false.
  for (gpssim::LaunchFix fix; written && sim.next(fix);)
    written = writer.writeAt(fix.seconds, sim.sentences(fix), error);
  return output.finish(written, error);
}

// --write-splits: the split lines evenly along the circuit's points.
int writeSplits(const SimCommand& c, const gpssim::Circuit& circuit) {
  std::vector<GeodeticLine> splits;
  const std::size_t n = circuit.points.size();
  // n >= 2 keeps n - 2 below from wrapping round, as the type is unsigned. With fewer points the
  // list stays empty and the failure after the loop is reported.
  for (long long k = 1; k <= c.splitCount && n >= 2; ++k) {
    // Divides the list of points, not the distance. With 12 points and 2 splits, k = 1 gives 12 /
    // 3 = 4 and k = 2 gives 24 / 3 = 8.
    const std::size_t i = static_cast<std::size_t>(k) * n / static_cast<std::size_t>(c.splitCount + 1);
    // The split lies across the segment from point i to the next. min holds i to the last segment
    // within the list: with 3 points and 9 splits, k = 9 gives 27 / 10 = 2, which is lowered to 1
    // so that the second point exists.
    const gpssim::GeoPoint& a = circuit.points[std::min(i, n - 2)].position;
    const gpssim::GeoPoint& b = circuit.points[std::min(i, n - 2) + 1].position;
    GeodeticLine g;
    // A segment that splitAcross refuses is left out, so the file can hold fewer lines than asked
    // for; none at all is a failure.
    if (splitAcross(a.latitude, a.longitude, b.latitude, b.longitude, g)) splits.push_back(g);
  }
  if (splits.empty()) return failure(c.circuitPath + ": no place for a split line");
  if (!writeSplitsFile(c.splitsPath, splits)) return failure("cannot write the splits file " + c.splitsPath);
  return 0;
}

// --ublox: the receiver on a pseudo-terminal until interrupted.
int serveUbloxReceiver(const SimCommand& c, const gpssim::Circuit& circuit) {
  // Checked before the terminal is opened, so an unusable circuit fails without a path having been
  // announced.
  gpssim::CGpsSimulator sim(circuit, c.options);
  if (!sim.ok()) return failure(c.circuitPath + ": " + sim.error());
  std::string error;
  gpssim::CPseudoTerminal terminal;
  if (!terminal.open(error)) return failure(error);
  std::fprintf(stderr, "pty: %s\n", terminal.slavePath().c_str());
  std::fflush(stderr);
  // Installed for this mode alone; in the others the signals keep the action they had. A signal
  // here interrupts a waiting poll, serveUblox sees the flag and returns true, and the program
  // ends with status 0.
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
  // Takes ubloxFaults and not c.ublox, because faults given after --ublox are in the former alone.
  // The rate set by main holds until the client changes it.
  gpssim::CUbloxReceiver receiver(c.ubloxFaults, c.options.rateHz);
  return gpssim::serveUblox(sim, receiver, terminal, &stopRequested, error) ? 0 : failure(error);
}

// The laps of the circuit (with the crossing report), or the replay of `replayData`.
int runSession(const SimCommand& c, const gpssim::Circuit& circuit, const std::string& replayData) {
  // Stays null for a replay, and the choice between the two kinds of run below is made by testing
  // it.
  std::unique_ptr<gpssim::CGpsSimulator> sim;
  if (c.replayPath.empty()) {
    sim = std::make_unique<gpssim::CGpsSimulator>(circuit, c.options);
    if (!sim->ok()) return failure(c.circuitPath + ": " + sim->error());
  }

  // The crossing report: opened before any output so that a bad name fails early.
  std::FILE* report = stderr;
  if (!c.crossingsPath.empty()) {
    report = std::fopen(c.crossingsPath.c_str(), "w");
    if (!report) return failure("cannot create " + c.crossingsPath + ": " + std::strerror(errno));
  }

  std::string error;
  SimOutput output;
  if (!output.open(c.outputPath, c.pty, error)) return failure(error);
  gpssim::FdSink sink(output.fd(), output.name());
  gpssim::SteadyClock clock;
  gpssim::PacedWriter writer(sink, clock, c.speed);
  bool written;
  // The first error of the crossing report file (a full disk), reported at the end.
  int reportError = 0;
  // Runs after the header and after each crossing, so a reader of the file sees the laps while the
  // session is going on. The first error is kept, since a later one could hide the cause, and EIO
  // fills in for an errno of 0 so that a failure cannot pass for success. Errors on standard error
  // are ignored: there is nowhere left to report them.
  auto flushReport = [&] {
    if (std::fflush(report) != 0 && report != stderr && reportError == 0) reportError = errno ? errno : EIO;
  };
  if (sim) {
    std::fputs(gpssim::crossingReportHeader(*sim).c_str(), report);
    flushReport();
    // The callback lets the report grow together with the sentences instead of after the session.
    written = gpssim::streamSession(
        *sim, writer,
        [&](const gpssim::Crossing& crossing) {
          std::fputs(gpssim::crossingReportLine(*sim, crossing).c_str(), report);
          flushReport();
        },
        error);
  } else {
    written = gpssim::replay(replayData, writer, error);
  }
  // Settled before the report so that an output error comes first; with a status of 1 the report's
  // error is no longer printed.
  int status = output.finish(written, error);
  if (report != stderr) {
    // Closing writes the last buffered bytes and can fail on its own, even when the flushes before
    // it succeeded.
    if (std::fclose(report) != 0 && reportError == 0) reportError = errno ? errno : EIO;
    if (reportError != 0 && status == 0)
      status = failure("cannot write " + c.crossingsPath + ": " + std::strerror(reportError));
  }
  return status;
}

}  // namespace

// Picks one mode in a fixed order: launch, split lines, track file, u-blox receiver, then laps or
// replay. The launch branches off before any file is read because it has no circuit.
int main(int argc, char** argv) {
  SimCommand c;
  if (const int status = parseCommandLine(argc, argv, c); status >= 0) return status;
  if (c.launchMode) return runLaunch(c);
  // Has to come before a simulator is built, since the simulators below are constructed from
  // c.options.
  c.options.rateHz = c.rate == 0 ? 1 : static_cast<int>(c.rate);

  std::string error;
  gpssim::Circuit circuit;
  std::string replayData;
  if (c.replayPath.empty()) {
    if (!gpssim::loadCircuit(c.circuitPath, circuit, error)) return failure(error);
    // Done before the modes part, so the laps, the track file, the split lines and the u-blox
    // receiver share the moved circuit.
    if (c.origin) circuit = gpssim::movedCircuit(circuit, *c.origin);
  } else if (!readWholeFile(c.replayPath, replayData, error)) {
    return failure(error);
  }

  if (!c.splitsPath.empty()) {
    // Nothing is streamed in this mode, so the output options would have no effect. The circuit
    // has been read by now, so one that cannot be loaded is reported ahead of this usage error.
    if (!c.trackPath.empty() || !c.outputPath.empty() || c.pty || !c.crossingsPath.empty())
      return usageError("--write-splits writes the splits file only");
    return writeSplits(c, circuit);
  }
  if (!c.trackPath.empty()) {
    if (!c.outputPath.empty() || c.pty || !c.crossingsPath.empty())
      return usageError("--write-track writes the track file only");
    gpssim::CGpsSimulator sim(circuit, c.options);  // for the altitude and the checks
    if (!sim.ok()) return failure(c.circuitPath + ": " + sim.error());
    // The altitude comes from the simulator because it was built from both the circuit and the
    // options. No fix is asked of it here.
    if (!writeTrackFile(c.trackPath, gpssim::trackDefinition(circuit, sim.altitude())))
      return failure("cannot write the track file " + c.trackPath);
    return 0;
  }
  if (c.ublox) return serveUbloxReceiver(c, circuit);
  // For laps replayData is empty, for a replay the circuit is; runSession uses the one that
  // replayPath selects.
  return runSession(c, circuit, replayData);
}
