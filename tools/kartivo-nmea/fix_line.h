#pragma once
#include <string>

#include "gps/gps_fix.h"

// One output line of kartivo-nmea for the fix in force when an RMC sentence was decoded:
// hh:mm:ss.cc;latitude;longitude;altitude;km/h;satellites;X;Y (no line end).
std::string fixLine(const GpsFix& fix);
