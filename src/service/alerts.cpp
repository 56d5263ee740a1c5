/*
 * Builds the alert stream's request path and the redacted form of an alert. `redact_alert` keeps
 * only `at`, `id`, `kind`, a checked event name and the title that `alert_title` derives from the
 * kind. The body is always the fixed unlock text.
 */
#include "service/alerts.h"

#include <fmt/format.h>

#include <algorithm>

#include "service/api.h"

namespace zimo {

namespace {

constexpr std::size_t kMaxPhraseKindBytes = 24;

// Only strings of at most 24 bytes made of a-z and '_' pass; anything else found in `ev.e` becomes
// null.
bool is_phrase_kind(const Json& e) {
  if (!e.is_string())
    return false;
  const auto& s = e.get_ref<const std::string&>();
  return s.size() <= kMaxPhraseKindBytes &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

}  // namespace

// The flags go as 1 or 0: since 42 with calls only gives
// "/api/desktop/alerts?since=42&calls=1&idle=0".
std::string alert_path(std::uint64_t since, bool calls, bool idle) {
  return fmt::format("/api/desktop/alerts?since={}&calls={}&idle={}", since, calls ? 1 : 0,
                     idle ? 1 : 0);
}

std::string_view alert_title(const Json& kind) {
  if (kind.is_string()) {
    const auto& k = kind.get_ref<const std::string&>();
    if (k == "fill")
      return "🍌 A trade filled";
    if (k == "exit")
      return "🍌 A position closed";
    if (k == "order")
      return "🍌 An order finished";
    if (k == "watch")
      return "👀 A wallet you watch moved";
    if (k == "call")
      return "🏃 New call";
  }
  return "🍌 New alert";
}

Json redact_alert(const Json& data) {
  auto or_null = [&](const char* key) {
    const Json* v = json_member(data, key);
    return v ? *v : Json(nullptr);
  };
  const Json* ev = json_member(data, "ev");
  const Json* e = ev ? json_member(*ev, "e") : nullptr;
  const Json* kind = json_member(data, "kind");
  // A missing `at` or `id` becomes null and a non-string kind becomes "", so every redacted alert
  // carries the same eight keys.
  return Json{
      {"at", or_null("at")},
      {"body", kRedactedBody},
      {"event", e && is_phrase_kind(*e) ? *e : Json(nullptr)},
      {"id", or_null("id")},
      {"kind", kind && kind->is_string() ? *kind : Json("")},
      {"level", "info"},
      {"redacted", true},
      {"title", alert_title(kind ? *kind : Json(nullptr))},
  };
}

}  // namespace zimo
