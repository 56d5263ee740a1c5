/*
 * Builds the fixed application context from the embedded asset table and matches page URIs against
 * it. build_app_context checks that the table has /index.html and a well-formed script hash, then
 * stores the policy built from that hash and a pointer to the table, so the table must outlive the
 * context. page_path and is_page_document compare a URI with kPageOrigin by plain string prefix.
 */
#include "app/app_context.h"

#include <fmt/format.h>

#include <algorithm>

namespace zimo {

// Linear scan; when two entries share a path, the first one wins.
const Asset* AssetTable::find(std::string_view path) const {
  auto it =
      std::find_if(assets.begin(), assets.end(), [&](const Asset& a) { return a.path == path; });
  return it == assets.end() ? nullptr : &*it;
}

std::string content_security_policy(std::string_view script_hash) {
  // The bridge is a script message handler, not a connection, so the page needs no connect
  // source at all: nothing it runs can reach the network.
  return fmt::format(
      "default-src 'self'; script-src 'self' {}; style-src 'self'; font-src 'self'; "
      "img-src 'self' data:; connect-src 'none'; object-src 'none'; base-uri 'none'; "
      "form-action 'none'; frame-ancestors 'none'",
      script_hash);
}

namespace {

bool is_base64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// "'sha256-" + 43 base64 characters + "=" + "'": a SHA-256 digest is 32 bytes, 44 characters
// in padded base64.
bool is_script_hash(std::string_view h) {
  constexpr std::string_view head = "'sha256-";
  // 53 is the 8 characters of the head, 43 digits and the 2 of the closing "='".
  if (h.size() != 53 || !h.starts_with(head) || !h.ends_with("='"))
    return false;
  std::string_view digits = h.substr(head.size(), 43);
  return std::all_of(digits.begin(), digits.end(), is_base64_char);
}

}  // namespace

std::expected<AppContext, std::string> build_app_context(const AssetTable& assets) {
  if (!assets.find("/index.html"))
    return std::unexpected(std::string("the embedded page has no /index.html"));
  if (!is_script_hash(assets.script_hash))
    return std::unexpected(fmt::format("bad script hash {}", assets.script_hash));
  AppContext context;
  context.content_security_policy = content_security_policy(assets.script_hash);
  context.assets = &assets;
  return context;
}

std::optional<std::string_view> page_path(std::string_view uri) {
  std::string_view prefix = kPageOrigin;
  if (!uri.starts_with(prefix) || uri.size() == prefix.size() || uri[prefix.size()] != '/')
    return std::nullopt;
  std::string_view rest = uri.substr(prefix.size());
  return rest.substr(0, rest.find_first_of("?#"));
}

bool is_page_document(std::string_view uri) {
  return page_path(uri) == std::optional<std::string_view>("/index.html");
}

}  // namespace zimo
