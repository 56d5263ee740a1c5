#pragma once
// The fixed description of the application the window shell is started with: identity, the one
// window, the page's content security policy and the embedded page assets. Pure data, built once
// before the event loop and never changed afterwards.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/identity.h"

namespace zimo {

inline constexpr std::string_view kMainWindow = "main";
inline constexpr int kMainWindowWidth = 100;
inline constexpr int kMainWindowHeight = 140;

// The page is served from memory on this origin and nowhere else.
inline constexpr std::string_view kPageScheme = "zimo";
inline constexpr std::string_view kPageOrigin = "zimo://localhost";
inline constexpr std::string_view kPageUrl = "zimo://localhost/index.html";

// One built page file, embedded in the binary at build time.
struct Asset {
  std::string_view path;  // "/index.html", "/assets/index-<hash>.js", ...
  std::string_view mime;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

struct AssetTable {
  std::span<const Asset> assets;
  // "'sha256-<base64>'": the digest of the served script bundle, as a CSP hash source.
  std::string_view script_hash;

  // Exact, case-sensitive path lookup; none for every other path.
  const Asset* find(std::string_view path) const;
};

struct AppContext {
  std::string_view product_name = kProductName;
  std::string_view window_label = kMainWindow;
  std::string_view window_title = kProductName;
  int window_width = kMainWindowWidth;
  int window_height = kMainWindowHeight;
  std::string page_url{kPageUrl};
  std::string content_security_policy;
  const AssetTable* assets = nullptr;
};

// The value of the page's Content-Security-Policy header.
std::string content_security_policy(std::string_view script_hash);

// Checks the embedded table (the page and a well-formed script hash must be there) and builds the
// context around it.
std::expected<AppContext, std::string> build_app_context(const AssetTable& assets);

// The path of a URI on the page's own origin, without query or fragment; none for a URI of any
// other scheme, host, port or user.
std::optional<std::string_view> page_path(std::string_view uri);

// Whether a URI names the page document itself (the only place navigation may go).
bool is_page_document(std::string_view uri);

}  // namespace zimo
