#pragma once
// The user's language as the dialogs ask for it (the original GetUserDefaultLCID),
// taken from the POSIX locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::uint32_t kLcidEnglishUs = 1033;
inline constexpr std::uint32_t kLcidFrench = 1036;
inline constexpr std::uint32_t kLcidFrenchCanada = 3084;

// A locale name such as "fr_FR.UTF-8@euro": French of France (and "fr" alone, whose
// default territory is France) gives 1036, French of Canada 3084, anything else 1033.
// The codeset and modifier are ignored, as is the case of the language and territory.
std::uint32_t lcidFromLocaleName(std::string_view name);

// The locale the user chose for messages: the first set and non-empty of LC_ALL,
// LC_MESSAGES and LANG; empty when none is.
std::string userLocaleName();

class UserLocale {
 public:
  virtual ~UserLocale() = default;
  virtual std::uint32_t userDefaultLcid() = 0;
};

// Reads the environment at every call.
class SystemUserLocale : public UserLocale {
 public:
  std::uint32_t userDefaultLcid() override { return lcidFromLocaleName(userLocaleName()); }
};

class FixedUserLocale : public UserLocale {
 public:
  explicit FixedUserLocale(std::uint32_t lcid) : lcid_(lcid) {}
  std::uint32_t userDefaultLcid() override { return lcid_; }
  void set(std::uint32_t lcid) { lcid_ = lcid; }

 private:
  std::uint32_t lcid_;
};

// The program's locale: the system one unless setUserLocale put another in its place.
UserLocale& userLocale();
void setUserLocale(UserLocale* locale);

// userLocale().userDefaultLcid(), and whether the dialogs show their French texts
// (exactly 1036).
std::uint32_t userDefaultLcid();
inline bool frenchUserInterface() { return userDefaultLcid() == kLcidFrench; }

}  // namespace platform
