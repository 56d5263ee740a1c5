/*
 * Checks how the app's single page is set up. content_security_policy builds the whole header
 * around a script hash. build_app_context accepts an asset table only when it holds the page and a
 * well-formed hash. page_path maps a custom-scheme URI to an asset path that the table looks up
 * exactly, and is_page_document decides which URIs count as the page. The table here holds three
 * one-byte entries, so only the paths matter.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"

namespace zimo {
namespace {

// A quoted sha256 source in the shape the build step accepts: single quotes, the sha256- prefix,
// and a base64 body that ends in one '='.
constexpr std::string_view kHash = "'sha256-SlliDC87PriFsuYjxDazU0I/28g0GstQTtduJO+jcWw='";

const unsigned char kBytes[] = {'x'};
// The first entry is the page, so subspan(1) below leaves a table with the scripts and styles but
// no page.
const Asset kAssets[] = {
    {"/index.html", "text/html", kBytes, 1},
    {"/assets/index-a1.js", "text/javascript", kBytes, 1},
    {"/assets/index-b2.css", "text/css", kBytes, 1},
};

TEST(AppContext, PolicyIsTheWholeHeaderWithTheScriptHash) {
  // The expected value is the entire header, so any added, dropped or reordered directive fails;
  // the hash goes in verbatim, quotes included, right after script-src 'self'.
  EXPECT_EQ(content_security_policy(kHash),
            "default-src 'self'; script-src 'self' "
            "'sha256-SlliDC87PriFsuYjxDazU0I/28g0GstQTtduJO+jcWw='; style-src 'self'; "
            "font-src 'self'; img-src 'self' data:; connect-src 'none'; object-src 'none'; "
            "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
}

TEST(AppContext, BuildsOnlyAroundAPageAndAWellFormedHash) {
  // The context keeps a pointer to this very table, not a copy, as the pointer comparison below
  // shows, so the table must outlive the context.
  AssetTable good{kAssets, kHash};
  auto context = build_app_context(good);
  ASSERT_TRUE(context.has_value()) << context.error();
  EXPECT_EQ(context->assets, &good);
  EXPECT_EQ(context->page_url, "zimo://localhost/index.html");
  EXPECT_EQ(context->window_label, "main");
  EXPECT_EQ(context->window_title, "Zimo");
  EXPECT_EQ(context->window_width, 100);
  EXPECT_EQ(context->window_height, 140);
  EXPECT_NE(context->content_security_policy.find(kHash), std::string::npos);

  // Without /index.html the build fails even though the hash is good.
  EXPECT_FALSE(build_app_context(AssetTable{std::span(kAssets).subspan(1), kHash}).has_value());
  // Each string differs from kHash in one way; the sha384 and ';' entries keep the same length, so
  // the prefix and the characters are checked, not just the size.
  const std::string hashes[] = {
      "",
      "'sha256-SlliDC87PriFsuYjxDazU0I/28g0GstQTtduJO+jcWw'",     // no padding
      "sha256-SlliDC87PriFsuYjxDazU0I/28g0GstQTtduJO+jcWw=",      // not quoted
      "'sha384-SlliDC87PriFsuYjxDazU0I/28g0GstQTtduJO+jcWw='",    // another digest
      "'sha256-SlliDC87PriFsuYjxDazU0I/28g0GstQTtduJO+jcW;='",    // breaks out of the source
      "'sha256-SlliDC87PriFsuYjxDazU0I/28g0GstQTtduJO+jcWw=' *",  // adds a source
  };
  for (const std::string& h : hashes)
    EXPECT_FALSE(build_app_context(AssetTable{kAssets, h}).has_value()) << h;
}

TEST(AppContext, ServesOnlyExactAssetPathsOnItsOwnOrigin) {
  AssetTable table{kAssets, kHash};
  struct Case {
    std::string uri;
    std::optional<std::string> path;
    bool asset;
  };
  // page_path gives nullopt unless the scheme is zimo and the host is exactly localhost, with no
  // port or user part; query and fragment are cut off. asset is true only for an exact,
  // case-sensitive table path: no "/" fallback, no ".." folding, no trailing slash.
  const std::vector<Case> cases = {
      {"zimo://localhost/index.html", "/index.html", true},
      {"zimo://localhost/assets/index-a1.js?v=1#x", "/assets/index-a1.js", true},
      {"zimo://localhost/assets/index-b2.css", "/assets/index-b2.css", true},
      {"zimo://localhost/", "/", false},
      {"zimo://localhost/Index.html", "/Index.html", false},
      {"zimo://localhost/assets/", "/assets/", false},
      {"zimo://localhost/assets/../index.html", "/assets/../index.html", false},
      {"zimo://localhost/index.html/", "/index.html/", false},
      {"zimo://localhost", std::nullopt, false},
      {"zimo://localhost:80/index.html", std::nullopt, false},
      {"zimo://localhost.example/index.html", std::nullopt, false},
      {"zimo://localhost@example/index.html", std::nullopt, false},
      {"zimo://other/index.html", std::nullopt, false},
      {"https://localhost/index.html", std::nullopt, false},
      {"file:///index.html", std::nullopt, false},
  };
  for (const Case& c : cases) {
    auto path = page_path(c.uri);
    // Converts whatever page_path returns to optional<string> so it compares with the case's
    // expected path.
    EXPECT_EQ(path ? std::optional<std::string>(*path) : std::nullopt, c.path) << c.uri;
    // The table is only consulted when a path came back; a refused URI counts as no asset.
    EXPECT_EQ(path && table.find(*path) != nullptr, c.asset) << c.uri;
  }
}

TEST(AppContext, OnlyThePageDocumentIsANavigationTarget) {
  // A fragment after /index.html is allowed; the root, other assets, a shorter extension and other
  // schemes are not the page.
  EXPECT_TRUE(is_page_document("zimo://localhost/index.html"));
  EXPECT_TRUE(is_page_document("zimo://localhost/index.html#chat"));
  for (const char* uri : {"zimo://localhost/", "zimo://localhost/assets/index-a1.js",
                          "zimo://localhost/index.htm", "about:blank", "http://127.0.0.1:9/"})
    EXPECT_FALSE(is_page_document(uri)) << uri;
}

}  // namespace
}  // namespace zimo
