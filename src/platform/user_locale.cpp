/*
 * Maps a locale name to a numeric language identifier and serves it through a replaceable
 * UserLocale object, which userDefaultLcid() consults at every call.
 */
#include "platform/user_locale.h"

#include <cstdlib>

namespace platform {

namespace {

// Folds ASCII letters only, so the result does not depend on the C locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

SystemUserLocale systemLocale;
UserLocale* current = nullptr;

}  // namespace

std::uint32_t lcidFromLocaleName(std::string_view name) {
  // Without a codeset or modifier, find_first_of returns npos and substr keeps the whole name.
  name = name.substr(0, name.find_first_of(".@"));
  const std::size_t sep = name.find_first_of("_-");
  const std::string language = lower(name.substr(0, sep));
  const std::string territory = sep == std::string_view::npos ? std::string() : lower(name.substr(sep + 1));
  if (language != "fr") return kLcidEnglishUs;
  if (territory.empty() || territory == "fr") return kLcidFrench;
  if (territory == "ca") return kLcidFrenchCanada;
  return kLcidEnglishUs;
}

std::string userLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

UserLocale& userLocale() { return current ? *current : systemLocale; }
// The pointer is borrowed: the object must outlive its use here. nullptr brings systemLocale back.
void setUserLocale(UserLocale* locale) { current = locale; }
std::uint32_t userDefaultLcid() { return userLocale().userDefaultLcid(); }

}  // namespace platform
