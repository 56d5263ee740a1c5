#pragma once
// The page's own scheme: zimo://localhost/ serves the embedded assets from memory, each with the
// page's Content-Security-Policy header. Every other URI gets an error.

#include <webkit2/webkit2.h>

#include "app/app_context.h"

namespace zimo::linux_shell {

// Main thread, before any view loads. `context` must outlive the web context.
void register_page_scheme(WebKitWebContext* web_context, const AppContext& context);

}  // namespace zimo::linux_shell
