#pragma once
// `ApiError`: the failure of one request to the service.

#include <cstdint>
#include <string>
#include <string_view>

namespace zimo {

struct ApiError {
  enum class Kind {
    Unauthorized,  // status 401, with the service's message
    Http,          // any other status outside 200-299, or an over-size reply
    Network,       // no connection, TLS failure, timeout, a body that broke off
  };
  Kind kind = Kind::Network;
  std::string message;
  std::uint16_t status = 0;  // Http only

  static ApiError unauthorized(std::string message);
  static ApiError http(std::string message, std::uint16_t status);
  // Keeps the first 80 characters of the HTTP client's error text.
  static ApiError network(std::string_view client_text);

  bool operator==(const ApiError&) const = default;
};

}  // namespace zimo
