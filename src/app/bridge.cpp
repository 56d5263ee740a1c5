/*
 * Makes the per-launch invoke key, splices it into the page's bridge script and checks each
 * message the page posts against it. bridge_script puts the key's hex digits between the quotes of
 * kScriptHead and kScriptTail, and read_bridge_message accepts only messages that carry the same
 * digits. Buffers that held the key are zeroed with sodium_memzero once it has been copied into a
 * SecretString.
 */
#include "app/bridge.h"

#include <sodium.h>

#include <array>

namespace zimo {

std::expected<SecretString, std::string> make_invoke_key() {
  if (sodium_init() < 0)
    return std::unexpected(std::string("the random source is unavailable"));
  std::array<unsigned char, 32> raw{};
  // 65 bytes because sodium_bin2hex writes 64 digits and a terminating NUL; the key takes only the
  // 64 digits.
  std::array<char, 65> hex{};
  randombytes_buf(raw.data(), raw.size());
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  SecretString key(std::string_view(hex.data(), 64));
  sodium_memzero(raw.data(), raw.size());
  sodium_memzero(hex.data(), hex.size());
  return key;
}

namespace {

// Everything the closure needs is taken when the script runs, before any page script, so a page
// that later replaces globals (Promise, Reflect, JSON, window.webkit) cannot reach the key.
constexpr std::string_view kScriptHead = R"js((() => {
  "use strict";
  const key = ")js";

// The key is hex digits, so it sits inside the string literal with no escaping. Calls go through
// the captured then, parse and post rather than globals. invoke sends {} when args is undefined,
// and each listener runs in its own try, so one that throws does not stop the rest.
constexpr std::string_view kScriptTail = R"js(";
  const handler = window.webkit.messageHandlers.zimo;
  const post = handler.postMessage;
  const apply = Reflect.apply;
  const then = Promise.prototype.then;
  const NativePromise = Promise;
  const parse = JSON.parse;
  const report = console.error;
  const listeners = Object.create(null);
  const send = (message) => apply(post, handler, [message]);
  const reason = (e) =>
    e !== null && typeof e === "object" && typeof e.message === "string" ? e.message : String(e);

  const invoke = (cmd, args) =>
    new NativePromise((resolve, reject) => {
      let reply;
      try {
        reply = send({ key, cmd, args: args === undefined ? {} : args });
      } catch (e) {
        reject(reason(e));
        return;
      }
      apply(then, reply, [(text) => resolve(parse(text)), (e) => reject(reason(e))]);
    });

  const listen = (event, fn) => {
    if (typeof fn !== "function") return;
    const name = String(event);
    const list = listeners[name] || (listeners[name] = []);
    list[list.length] = fn;
  };

  const window_op = (win) => {
    try {
      apply(then, send({ key, win }), [undefined, () => {}]);
    } catch (e) {
      report(e);
    }
  };

  const emit = (event, payload) => {
    const list = listeners[event];
    if (!list) return;
    const value = parse(payload);
    for (let i = 0; i < list.length; i++) {
      try {
        list[i](value);
      } catch (e) {
        report(e);
      }
    }
  };

  Object.defineProperty(window, "__zimo_emit", { value: emit });
  Object.defineProperty(window, "__zimo", {
    value: Object.freeze({
      invoke,
      listen,
      drag: () => window_op("drag"),
      focus: () => window_op("focus"),
    }),
  });
})();
)js";

}  // namespace

SecretString bridge_script(const SecretString& key) {
  std::string text;
  // With the full size reserved, the appends never reallocate, so no freed buffer is left with a
  // copy of the key; the one buffer is zeroed below.
  text.reserve(kScriptHead.size() + key.size() + kScriptTail.size());
  text.append(kScriptHead).append(key.view()).append(kScriptTail);
  SecretString script(text);
  sodium_memzero(text.data(), text.size());
  return script;
}

namespace {

bool key_matches(const Json& given, const SecretString& key) {
  if (!given.is_string())
    return false;
  // Without the empty-key test, an empty key and an empty string would match, because comparing
  // zero bytes succeeds.
  const std::string& text = given.get_ref<const std::string&>();
  // The length is public (always 64); only the digits are compared in constant time.
  return text.size() == key.size() && !key.empty() &&
         sodium_memcmp(text.data(), key.str().data(), key.size()) == 0;
}

}  // namespace

std::expected<BridgeRequest, std::string> read_bridge_message(const Json& message,
                                                              const SecretString& key) {
  auto refused = [] { return std::unexpected(std::string(kBridgeRefused)); };
  if (!message.is_object() || !message.contains("key") || !key_matches(message["key"], key))
    return refused();
  // The exact member count decides the shape: {key, cmd, args} plus any extra member has size 4
  // and is refused.
  if (message.size() == 3 && message.contains("cmd") && message.contains("args")) {
    const Json& cmd = message["cmd"];
    const Json& args = message["args"];
    if (!cmd.is_string() || !args.is_object())
      return refused();
    return InvokeRequest{cmd.get<std::string>(), args};
  }
  if (message.size() == 2 && message.contains("win")) {
    const Json& win = message["win"];
    // Only the strings "drag" and "focus" match; any other value, including a non-string, falls
    // through to the refusal.
    if (win == "drag")
      return WindowRequest::Drag;
    if (win == "focus")
      return WindowRequest::Focus;
  }
  return refused();
}

}  // namespace zimo
