#pragma once
// The web view that draws the page, locked to it: navigation only to our own document, no new
// windows, no dropped files, no browser context menu, developer extras only in the test build.

#include <webkit2/webkit2.h>

#include "app/app_context.h"
#include "linux/page_bridge.h"

namespace zimo::linux_shell {

struct PageViewOptions {
  bool developer_extras = false;
  // Built for a WebDriver session (the test build's --automation).
  bool automation = false;
};

// Main thread. Registers the page's scheme, installs the bridge and makes the view (transparent,
// not yet loaded). The view is floating until it is put in a window.
WebKitWebView* create_page_view(const AppContext& context, PageBridge& bridge,
                                const PageViewOptions& options);

// Main thread: starts loading the page.
void load_page(WebKitWebView* view, const AppContext& context);

}  // namespace zimo::linux_shell
