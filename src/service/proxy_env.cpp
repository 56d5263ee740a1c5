/*
 * Reads the four proxy variables, where the lower-case name wins and an empty value counts as
 * unset, then picks one proxy for a URL scheme. A caller can pass its own lookup in place of
 * getenv.
 */
#include "service/proxy_env.h"

#include <cstdlib>

namespace zimo {

namespace {

std::string first_set(const std::function<const char*(const char*)>& get, const char* lower,
                      const char* upper) {
  // The lower-case name is tried first. A null or empty value falls through, and if both names
  // fail the result is "", which proxy_for treats as no proxy.
  for (const char* name : {lower, upper}) {
    const char* v = get(name);
    if (v && *v)
      return v;
  }
  return {};
}

}  // namespace

ProxyEnv read_proxy_env(const std::function<const char*(const char*)>& get) {
  // An empty std::function, the default, falls back to the process environment.
  auto lookup = get ? get : [](const char* name) -> const char* { return std::getenv(name); };
  return ProxyEnv{
      first_set(lookup, "http_proxy", "HTTP_PROXY"),
      first_set(lookup, "https_proxy", "HTTPS_PROXY"),
      first_set(lookup, "all_proxy", "ALL_PROXY"),
      first_set(lookup, "no_proxy", "NO_PROXY"),
  };
}

std::string proxy_for(const ProxyEnv& env, std::string_view scheme) {
  const std::string& specific = scheme == "https" ? env.https : env.http;
  return specific.empty() ? env.all : specific;
}

}  // namespace zimo
