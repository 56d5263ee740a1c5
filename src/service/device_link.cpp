/*
 * Derives the device's name from the environment and reads the poll interval and code lifetime
 * from a linking reply. Missing or malformed values are replaced by defaults.
 */
#include "service/device_link.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "base/utf8.h"
#include "service/api.h"

namespace zimo {

namespace {

constexpr std::size_t kHostChars = 24;

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  // An unset, empty or invalid UTF-8 value counts as absent, so the next source is tried.
  if (!v || !*v || !utf8_valid(v))
    return std::nullopt;
  return std::string(v);
}

}  // namespace

std::string device_name() {
  std::string host =
      env_text("HOSTNAME").or_else([] { return env_text("COMPUTERNAME"); }).value_or("Mac");
  return "Zimo on " + cut_chars(host, kHostChars);
}

std::uint32_t poll_interval_s(const Json& reply) {
  const Json* v = json_member(reply, "interval");
  if (!v || !v->is_number_unsigned())
    return kDefaultPollS;
  // Clamped to 2..30 before the narrowing cast: 1 gives 2, 60 gives 30 and 5 stays 5.
  return static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(v->get<std::uint64_t>(), kMinPollS, kMaxPollS));
}

std::uint64_t link_lifetime_s(const Json& reply) {
  const Json* v = json_member(reply, "expiresIn");
  if (!v || !v->is_number_unsigned())
    return kDefaultLifetimeS;
  // Capped at 900 with no lower bound: 1200 gives 900, and 0 stays 0.
  return std::min(v->get<std::uint64_t>(), kMaxLifetimeS);
}

}  // namespace zimo
