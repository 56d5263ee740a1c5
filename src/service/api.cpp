/*
 * Forms, sends, reads and judges requests to the service. `call_service` builds the HTTP request
 * with `service_http_request` and sends it, turning a transport failure into a Network error.
 * Otherwise it hands the reply to `judge_reply`, which reads it with `read_json_body` (size limit
 * first, then JSON with a nesting bound) and maps a failing status through `status_error`. The
 * received body is wiped once judged.
 */
#include "service/api.h"

#include "base/secure.h"
#include "base/utf8.h"

namespace zimo {

namespace {

constexpr std::size_t kMessageChars = 200;
constexpr std::size_t kNetworkChars = 80;
// Far deeper than any reply of the service. The JSON library copies and writes nested values
// recursively, so a document nested tens of thousands deep would exhaust the stack when the
// reply is handed on; such a body is treated like any other body that is not usable JSON.
constexpr int kMaxNesting = 512;

// Counts brackets outside string literals and tracks backslash escapes, so a quoted \" or a quoted
// [ changes nothing. It returns false as soon as depth passes `limit`, e.g. at the 513th opening
// bracket in a row. Closers only lower the depth; balance is left to the parser.
bool nesting_within(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit)
        return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

ApiError ApiError::unauthorized(std::string message) {
  return ApiError{Kind::Unauthorized, std::move(message), 401};
}

ApiError ApiError::http(std::string message, std::uint16_t status) {
  return ApiError{Kind::Http, std::move(message), status};
}

ApiError ApiError::network(std::string_view client_text) {
  return ApiError{Kind::Network, cut_chars(client_text, kNetworkChars), 0};
}

HttpRequest service_http_request(const HttpClient& client, const ServiceRequest& request) {
  HttpRequest http;
  http.method = request.method;
  // `path` is appended to the client's origin as it stands.
  http.url = client.origin() + request.path;
  http.timeout = request.timeout;
  http.max_body = kMaxReplyBytes;
  // Header order: authorization first, then the request's own headers, then content-type only when
  // there is a body.
  if (request.token)
    http.headers.push_back(
        HttpHeader{"authorization", SecretString::join({"Bearer ", request.token->view()}), true});
  for (const HttpHeader& h : request.headers)
    http.headers.push_back(h);
  if (request.body) {
    http.headers.push_back(HttpHeader{"content-type", SecretString("application/json"), false});
    http.body = to_compact(*request.body);
  }
  return http;
}

const Json* json_member(const Json& value, std::string_view key) {
  if (!value.is_object())
    return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

std::optional<Json> parse_json_text(std::string_view text) {
  // The nesting check runs first so an over-deep text never reaches the parser; with exceptions
  // off, unparseable text comes back as a discarded value.
  if (!nesting_within(text, kMaxNesting))
    return std::nullopt;
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded())
    return std::nullopt;
  return value;
}

StatusResult read_json_body(const HttpReply& reply) {
  if (reply.too_large || reply.body.size() > kMaxReplyBytes)
    return std::unexpected(ApiError::http("response too large", reply.status));
  // An empty or unparseable body becomes null rather than an error, and the status is passed on
  // unjudged.
  return std::pair{reply.status, parse_json_text(reply.body).value_or(nullptr)};
}

ApiError status_error(std::uint16_t status, const Json& value) {
  std::string message = "request failed";
  if (value.is_object()) {
    auto it = value.find("error");
    if (it != value.end() && it->is_string())
      message = it->get<std::string>();
  }
  // Uses the service's `error` string when present, else "request failed", and cuts it to 200
  // characters. A 403 with {"error":"forbidden"} gives Http "forbidden" 403, while a 401 gives
  // Unauthorized whatever the body says.
  message = cut_chars(message, kMessageChars);
  if (status == 401)
    return ApiError::unauthorized(std::move(message));
  return ApiError::http(std::move(message), status);
}

ApiResult judge_reply(const HttpReply& reply) {
  auto read = read_json_body(reply);
  if (!read)
    return std::unexpected(std::move(read.error()));
  auto& [status, value] = *read;
  // A 2xx reply with an empty body still succeeds, with a null value.
  if (status >= 200 && status <= 299)
    return std::move(value);
  return std::unexpected(status_error(status, value));
}

ApiResult call_service(HttpClient& client, const ServiceRequest& request) {
  auto reply = client.send(service_http_request(client, request));
  // Network errors carry status 0 and the client's text cut to 80 characters.
  if (!reply)
    return std::unexpected(ApiError::network(reply.error()));
  ApiResult result = judge_reply(*reply);
  wipe_text(reply->body);  // replies carry tokens and wallet data; the caller has its copy
  return result;
}

ApiResult post_json(HttpClient& client, const SecretString& token, std::string_view path,
                    const Json& body) {
  ServiceRequest request;
  request.path = path;
  request.token = token;
  request.body = body;
  return call_service(client, request);
}

StatusResult post_json_unauthenticated(HttpClient& client, std::string_view path,
                                       const Json& body) {
  ServiceRequest request;
  request.path = path;
  request.body = body;
  // Unlike `post_json`, a status outside 2xx comes back as a value together with that status; only
  // a transport failure or an over-size reply is an error.
  request.timeout = kLinkRequestTimeout;
  auto reply = client.send(service_http_request(client, request));
  if (!reply)
    return std::unexpected(ApiError::network(reply.error()));
  StatusResult result = read_json_body(*reply);
  wipe_text(reply->body);  // the device token arrives here
  return result;
}

}  // namespace zimo
