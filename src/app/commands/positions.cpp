/*
 * Passes the page's trading questions to the service with the session token and returns the
 * service's reply. `answer` turns a failed call into the text from `api_error`. `send` first
 * returns any error from building a request body, before a request is made. `positions` is a GET
 * with its own 30-second timeout; the other three go through `post_json`.
 */
#include "app/commands/positions.h"

#include <chrono>
#include <utility>

#include "app/session/guards.h"
#include "service/api.h"
#include "service/market_requests.h"

namespace zimo {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kPositionsTimeout = 30s;

// A failure is passed through `api_error`; a success returns the service's JSON as it is.
Reply answer(App& app, ApiResult result) {
  if (!result)
    return std::unexpected(api_error(app, std::move(result.error())));
  return std::move(*result);
}

Reply send(App& app, const SecretString& token, std::string_view path,
           std::expected<Json, std::string> body) {
  // An error from `hold_request`, `scan_request` or `where_request` comes back unchanged, and
  // nothing is sent.
  if (!body)
    return std::unexpected(std::move(body.error()));
  return answer(app, post_json(*app.core->client, token, path, *body));
}

// Built as a `ServiceRequest` so that the GET method and the 30-second timeout can be set.
Reply positions(App& app, const Call&) {
  auto token = require_session(app);
  if (!token)
    return std::unexpected(std::move(token.error()));
  ServiceRequest request;
  request.method = "GET";
  request.path = std::string(kPositionsPath);
  request.token = std::move(*token);
  request.timeout = kPositionsTimeout;
  return answer(app, call_service(*app.core->client, request));
}

Reply set_hold(App& app, const Call& call) {
  ZIMO_TRY(address, call.args.text("tokenAddress"));
  ZIMO_TRY(mode, call.args.text("mode"));
  ZIMO_TRY(warned, call.args.boolean("warned"));
  // A hold changes what the bot sells, so it wants the PIN-unlocked state even where the
  // views stay open while locked; and it is not user activity that keeps the lock off.
  if (auto open = require_unlocked(app); !open)
    return std::unexpected(std::move(open.error()));
  auto token = session_token(app);
  if (!token)
    return std::unexpected(std::move(token.error()));
  return send(app, *token, kHoldPath, hold_request(address, mode, warned));
}

Reply scan(App& app, const Call& call) {
  ZIMO_TRY(chain, call.args.text("chain"));
  ZIMO_TRY(address, call.args.text("tokenAddress"));
  // `scan` and `where_is` use `require_session`, while `set_hold` uses `require_unlocked` and then
  // `session_token`.
  auto token = require_session(app);
  if (!token)
    return std::unexpected(std::move(token.error()));
  return send(app, *token, kScanPath, scan_request(chain, address));
}

Reply where_is(App& app, const Call& call) {
  ZIMO_TRY(address, call.args.text("tokenAddress"));
  auto token = require_session(app);
  if (!token)
    return std::unexpected(std::move(token.error()));
  return send(app, *token, kWherePath, where_request(address));
}

}  // namespace

void register_positions_commands(CommandTable& table) {
  table.add("positions", RunsOn::Task, positions);
  table.add("set_hold", RunsOn::Task, set_hold);
  table.add("scan", RunsOn::Task, scan);
  table.add("where_is", RunsOn::Task, where_is);
}

}  // namespace zimo
