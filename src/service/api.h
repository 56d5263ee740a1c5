#pragma once
// The service request layer: how a request to the service is formed, sent, read and judged.
// Every call to the service goes through `post_json`, `post_json_unauthenticated` or, for the
// few calls with a method, header or timeout of their own, `call_service` with the same pieces.
//
// Threads: blocking; call from a task of the runtime, never from the main thread. Callers copy
// what they need from `Core` and hold no lock of it while a request runs.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/secure.h"
#include "service/api_error.h"
#include "service/http_client.h"

namespace zimo {

// The largest reply body read whole; one byte more is "response too large".
inline constexpr std::size_t kMaxReplyBytes = 524'288;
inline constexpr std::chrono::milliseconds kDefaultRequestTimeout{70'000};
inline constexpr std::chrono::milliseconds kLinkRequestTimeout{20'000};

using ApiResult = std::expected<Json, ApiError>;
using StatusResult = std::expected<std::pair<std::uint16_t, Json>, ApiError>;

// One request to the service, before it is sent.
struct ServiceRequest {
  std::string method = "POST";
  std::string path;                   // begins with "/api/desktop/"
  std::optional<SecretString> token;  // sent as "authorization: Bearer {token}"
  std::vector<HttpHeader> headers;    // e.g. accept, or the step-up header as a credential
  std::optional<Json> body;           // written compactly with "content-type: application/json"
  std::chrono::milliseconds timeout = kDefaultRequestTimeout;
};

// The HTTP request for `request`, with the reply size limit applied; the alert stream adds its
// body callback to it.
HttpRequest service_http_request(const HttpClient& client, const ServiceRequest& request);

// The member `key` of an object; none when it is missing or `value` is no object.
const Json* json_member(const Json& value, std::string_view key);

// `text` as JSON; none when it is not JSON (or nested deeper than any reply of the service).
std::optional<Json> parse_json_text(std::string_view text);

// Reads a received reply: over-size is `Http` "response too large" with the reply's status; a
// body that is empty or not JSON is null.
StatusResult read_json_body(const HttpReply& reply);

// The `ApiError` for a status outside 200-299 and its reply value.
ApiError status_error(std::uint16_t status, const Json& value);

// Judges a reply as every call does: read first (so the size limit comes before the status),
// then 200-299 is the value and anything else goes through `status_error`.
ApiResult judge_reply(const HttpReply& reply);

// Sends `request` and judges its reply.
ApiResult call_service(HttpClient& client, const ServiceRequest& request);

// POST with the device token, 70 s.
ApiResult post_json(HttpClient& client, const SecretString& token, std::string_view path,
                    const Json& body);

// POST without authorization, 20 s; the status is returned, not judged. Device linking only.
StatusResult post_json_unauthenticated(HttpClient& client, std::string_view path, const Json& body);

}  // namespace zimo
