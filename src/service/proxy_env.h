#pragma once
// Proxies for the HTTPS client come from ALL_PROXY, HTTP_PROXY, HTTPS_PROXY and NO_PROXY (in
// lower or upper case) and from nowhere else. The client sets them on every transfer itself,
// so curl's own environment rules never add another.

#include <functional>
#include <string>
#include <string_view>

namespace zimo {

struct ProxyEnv {
  std::string http;   // http_proxy, else HTTP_PROXY
  std::string https;  // https_proxy, else HTTPS_PROXY
  std::string all;    // all_proxy, else ALL_PROXY
  std::string no;     // no_proxy, else NO_PROXY
};

// Reads the variables through `get` (getenv by default); an empty value counts as unset.
ProxyEnv read_proxy_env(const std::function<const char*(const char*)>& get = {});

// The proxy for a URL of `scheme` ("http" or "https"); empty means none.
std::string proxy_for(const ProxyEnv& env, std::string_view scheme);

}  // namespace zimo
