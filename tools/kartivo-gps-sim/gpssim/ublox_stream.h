#pragma once
// The simulator as a u-blox receiver on a pseudo-terminal: the car's fixes at the rate the
// receiver is set to, in real time, while the frames the client writes are answered.

#include <csignal>
#include <string>

#include "gpssim/output.h"
#include "gpssim/simulator.h"
#include "gpssim/ublox_receiver.h"

namespace gpssim {

// The sentences of a u-blox receiver at `seconds`: GGA, GSA, GSV once a second when on,
// RMC; times to the hundredth ("hhmmss.ss"), as u-blox receivers write them.
std::string ubloxSentences(const CGpsSimulator& sim, double seconds, bool gsv);

// Serves on `terminal` until the session ends or *stop becomes non-zero (the circuit is
// driven again from its start when it ends, with the times going on).
bool serveUblox(CGpsSimulator& sim, CUbloxReceiver& receiver, CPseudoTerminal& terminal,
                const volatile std::sig_atomic_t* stop, std::string& error);

}  // namespace gpssim
