/*
 * Serves the page's scheme from the embedded asset table. `register_page_scheme` gives WebKit
 * `serve`, with the context as its user data, and marks the scheme secure. `serve` then answers
 * each request on the main thread. A GET for a path that `page_path` accepts and the table holds
 * gets a 200 response that streams the asset's static bytes, with its MIME type and the context's
 * Content-Security-Policy header. Anything else ends with a not-found error.
 */
#include "linux/page_scheme.h"

#include <libsoup/soup.h>

#include <cstring>
#include <string>

#include "linux/gobject_ptr.h"

namespace zimo::linux_shell {

namespace {

// Every refusal looks the same, a not-found IO error, whatever the cause.
void refuse(WebKitURISchemeRequest* request) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// Main thread.
void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& context = *static_cast<const AppContext*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A URI that `page_path` rejects, or a path the table lacks, leaves `asset` null, so the request
  // is refused.
  auto path = uri ? page_path(uri) : std::nullopt;
  const Asset* asset = path ? context.assets->find(*path) : nullptr;
  // A null method passes as a GET. Any other method is refused even when the asset exists.
  if (!asset || (method && std::strcmp(method, "GET") != 0)) {
    refuse(request);
    return;
  }
  // The bytes are static: the stream reads them in place.
  GObjectPtr<GInputStream> body(
      g_memory_input_stream_new_from_data(asset->data, static_cast<gssize>(asset->size), nullptr));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(body.get(), static_cast<gint64>(asset->size)));
  const std::string mime(asset->mime);
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  // Every asset carries the same policy string from the context.
  soup_message_headers_append(headers, "Content-Security-Policy",
                              context.content_security_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_page_scheme(WebKitWebContext* web_context, const AppContext& context) {
  const std::string scheme(kPageScheme);
  // No destroy notify is given, so the context is only borrowed and must outlive the web context.
  // The const_cast only fits the gpointer parameter, and `serve` reads the context back as const.
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve,
                                         const_cast<AppContext*>(&context), nullptr);
  // A secure context, like https: the page gets the web platform's secure-only features.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(web_context), scheme.c_str());
}

}  // namespace zimo::linux_shell
