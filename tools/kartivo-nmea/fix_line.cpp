/*
 * Joins the values of one fix into a text line separated by ';': the GGA time to the hundredth
 * first, then numbers with fixed decimals, the planar position being worked out here from
 * latitude, longitude and altitude.
 */
#include "fix_line.h"

#include <cstdio>

#include "common/numtext.h"
#include "geometry/geometry.h"

std::string fixLine(const GpsFix& fix) {
  using kartivo::formatFixed;
  char time[32];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d.%02d", fix.ggaHour, fix.ggaMinute, fix.ggaSecond, fix.ggaHundredths);
  const PlanarPosition p = geodeticToPlanar(fix.latitude, fix.longitude, fix.altitude);
  std::string line = time;
  line += ';' + formatFixed(fix.latitude, 6);
  line += ';' + formatFixed(fix.longitude, 6);
  line += ';' + formatFixed(fix.altitude, 2);
  line += ';' + formatFixed(speedKmh(fix), 2);
  line += ';' + std::to_string(fix.satellitesUsed);
  line += ';' + formatFixed(p.X, 6);
  line += ';' + formatFixed(p.Y, 6);
  return line;
}
