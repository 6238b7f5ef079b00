#pragma once
#include <cstdint>

// What the trajectory log needs of the OBD link: the selected parameter codes and their
// latest values. The log writes them only while pairsAvailable() (port open and at least
// one code selected) and OBD is enabled in the settings.
class ObdValueSource {
 public:
  virtual ~ObdValueSource() = default;
  virtual bool pairsAvailable() const = 0;
  virtual int pairCount() const = 0;                   // selectedCount
  virtual std::uint8_t pairCode(int index) const = 0;  // selectedCodes[index], the PID code
  virtual double pairValue(int index) const = 0;       // values[index]
};
