#pragma once
// A text the system builds in both languages (UTF-8), used exactly as it stands: the French
// one when the interface is French, the English one otherwise.

struct BilingualText {
  const char* english;
  const char* french;
  const char* in(bool frenchUi) const { return frenchUi ? french : english; }
};
