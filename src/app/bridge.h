#pragma once
// The page's side of the command bridge, as far as it is the core's business: the per-launch
// invoke key, the script that carries it into the page, and the check of every message the page
// posts. The shell delivers the messages; nothing here touches a toolkit.

#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "base/json.h"
#include "base/secure.h"

namespace zimo {

// The name of the script message handler, window.webkit.messageHandlers.<name>.
inline constexpr std::string_view kBridgeHandler = "zimo";
// The page-side event dispatcher that the bridge script installs and the shell calls.
inline constexpr std::string_view kBridgeEmitFunction = "__zimo_emit";
// The one answer to a message that fails the checks; it says nothing about which check.
inline constexpr std::string_view kBridgeRefused = "invoke refused";

// 32 bytes from the operating system's random source as 64 lower-case hex digits. Fails only
// when the random source cannot be set up.
std::expected<SecretString, std::string> make_invoke_key();

// The script injected at document start into the page's top frame. It defines the frozen
// `window.__zimo` {invoke, listen, drag, focus} and the event dispatcher; the key lives only in
// its closure.
SecretString bridge_script(const SecretString& key);

struct InvokeRequest {
  std::string cmd;
  Json args;  // always an object
};

enum class WindowRequest { Drag, Focus };

using BridgeRequest = std::variant<InvokeRequest, WindowRequest>;

// Accepts exactly {key, cmd, args} with a string command and an object of arguments, or
// {key, win} with win "drag" or "focus", and only with the launch's key (compared in constant
// time). Anything else is refused with `kBridgeRefused`.
std::expected<BridgeRequest, std::string> read_bridge_message(const Json& message,
                                                              const SecretString& key);

}  // namespace zimo
