#pragma once
// The user's two switches, kept in prefs.json.

namespace zimo {

struct Prefs {
  bool clipboard = false;
  bool calls = false;
  bool operator==(const Prefs&) const = default;
};

}  // namespace zimo
