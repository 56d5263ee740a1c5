#include "service/http_client.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "base/identity.h"
#include "service/ca_roots.h"
#include "service/proxy_env.h"

namespace zimo {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr long kConnectTimeoutMs = 10'000;
constexpr int kMaxRedirects = 10;
// TLS 1.2 at least, 1.3 at most.
constexpr long kTlsVersions =
    static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3);
// Idle handles kept for reuse; each holds its kept-alive connections.
constexpr std::size_t kMaxIdleHandles = 8;

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ShareDeleter {
  void operator()(CURLSH* s) const { curl_share_cleanup(s); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
// curl's own copies of a request (its header lines, the request it writes out) and of a reply
// hold the credentials and tokens that pass through it, so every block it frees is zeroed
// first. The size of a block sits in a header just before it.
namespace curl_memory {

constexpr std::size_t kHead = alignof(std::max_align_t);

std::size_t size_of(void* block) {
  std::size_t size = 0;
  std::memcpy(&size, static_cast<unsigned char*>(block) - kHead, sizeof size);
  return size;
}

void* allocate(std::size_t size) {
  if (size > std::numeric_limits<std::size_t>::max() - kHead)
    return nullptr;
  auto* base = static_cast<unsigned char*>(std::malloc(kHead + size));
  if (!base)
    return nullptr;
  std::memcpy(base, &size, sizeof size);
  return base + kHead;
}

void release(void* block) {
  if (!block)
    return;
  unsigned char* base = static_cast<unsigned char*>(block) - kHead;
  sodium_memzero(base, kHead + size_of(block));
  std::free(base);
}

// Always moves, so the old block is zeroed like any other.
void* reallocate(void* block, std::size_t size) {
  if (!block)
    return allocate(size);
  void* moved = allocate(size);
  if (!moved)
    return nullptr;
  std::memcpy(moved, block, std::min(size, size_of(block)));
  release(block);
  return moved;
}

char* duplicate(const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(allocate(size));
  if (copy)
    std::memcpy(copy, text, size);
  return copy;
}

void* allocate_zeroed(std::size_t count, std::size_t size) {
  if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size)
    return nullptr;
  void* block = allocate(count * size);
  if (block)
    std::memset(block, 0, count * size);
  return block;
}

}  // namespace curl_memory

// Header lines may hold credentials: wipe them before curl frees them (also where curl was set
// up before the client, without the functions above).
struct HeaderListDeleter {
  void operator()(curl_slist* list) const {
    for (curl_slist* n = list; n; n = n->next)
      sodium_memzero(n->data, std::strlen(n->data));
    curl_slist_free_all(list);
  }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Scheme, host and port of a URL: what decides whether a credential may go there.
struct UrlOrigin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const UrlOrigin&) const = default;
};

std::optional<UrlOrigin> url_origin(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  auto part = [&](CURLUPart what, unsigned flags) -> std::optional<std::string> {
    char* out = nullptr;
    if (curl_url_get(u.get(), what, &out, flags) != CURLUE_OK || !out)
      return std::nullopt;
    std::string s(out);
    curl_free(out);
    return s;
  };
  auto scheme = part(CURLUPART_SCHEME, 0);
  auto host = part(CURLUPART_HOST, 0);
  auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port)
    return std::nullopt;
  return UrlOrigin{lower(*scheme), lower(*host), *port};
}

bool url_has_no_path(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  char* path = nullptr;
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(u.get(), CURLUPART_PATH, &path, 0) != CURLUE_OK)
    return false;
  bool bare = path && std::string_view(path) == "/" && !url.ends_with("/") &&
              url.find_first_of("?#@") == std::string::npos;
  curl_free(path);
  return bare;
}

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool same_name(std::string_view a, std::string_view b) {
  return lower(a) == lower(b);
}

std::once_flag g_curl_once;
CURLcode g_curl_init = CURLE_OK;

// What one transfer (one hop of a request) collects from curl's callbacks.
struct Sink {
  const HttpRequest* request = nullptr;
  CURL* handle = nullptr;
  bool started = false;
  long status = 0;
  bool streaming = false;  // a 2xx reply whose body goes to `on_body`
  bool redirect = false;   // a reply the client may follow: its body is only kept for errors
  std::string body;
  bool too_large = false;
  bool redirect_too_large = false;  // counts only if the redirect is not followed
  bool stopped = false;
};

// The head of a final reply has arrived: its status decides where the body goes.
void start_reply(Sink& s) {
  s.started = true;
  curl_easy_getinfo(s.handle, CURLINFO_RESPONSE_CODE, &s.status);
  s.streaming = s.request->on_body && s.status >= 200 && s.status <= 299;
  s.redirect = is_followed_redirect(s.status);
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& s = *static_cast<Sink*>(user);
  const std::size_t len = size * count;
  const std::string_view line(data, len);
  if (line != "\r\n" && line != "\n")
    return len;
  long code = 0;
  curl_easy_getinfo(s.handle, CURLINFO_RESPONSE_CODE, &code);
  // 0: the end of a proxy's CONNECT reply; 1xx: an interim reply. Neither is the reply.
  if (code < 200 || s.started)
    return len;
  start_reply(s);
  if (s.streaming && s.request->on_open &&
      !s.request->on_open(static_cast<std::uint16_t>(s.status))) {
    s.stopped = true;
    return 0;
  }
  return len;
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto& s = *static_cast<Sink*>(user);
  const std::size_t len = size * count;
  if (!s.started)
    start_reply(s);
  if (s.request->cancelled && s.request->cancelled()) {
    s.stopped = true;
    return 0;
  }
  if (s.streaming) {
    if (!s.request->on_body(std::string_view(data, len))) {
      s.stopped = true;
      return 0;
    }
    return len;
  }
  const std::size_t room = s.request->max_body - s.body.size();
  const std::size_t kept = std::min(len, room);
  append_wiping(s.body, std::string_view(data, kept));
  // The piece sits in curl's receive buffer, which the handle keeps until a later reply
  // overwrites it; a token in a reply would outlive the request there.
  sodium_memzero(data, len);
  if (len > room) {
    if (s.redirect) {
      s.redirect_too_large = true;
      return len;  // the body of a redirect that is followed is thrown away anyway
    }
    s.too_large = true;
    return 0;
  }
  return len;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& s = *static_cast<Sink*>(user);
  if (s.request->cancelled && s.request->cancelled()) {
    s.stopped = true;
    return 1;
  }
  return 0;
}

}  // namespace

struct HttpClient::Impl {
  std::string origin;
  UrlOrigin origin_parts;
  bool https_only = true;
  std::string test_ca;
  std::string_view roots;
  std::optional<milliseconds> timeout_cap;
  ProxyEnv proxy;

  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;
  std::unique_ptr<CURLSH, ShareDeleter> share;
  // Declared after `share`: handles go before the share they use.
  std::mutex pool_mutex;
  std::vector<Easy> idle;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->share_locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Impl*>(user)->share_locks[static_cast<std::size_t>(data)].unlock();
  }

  // The most recently used idle handle, whose connection is the likeliest to be alive.
  Easy take() {
    {
      std::lock_guard<std::mutex> hold(pool_mutex);
      if (!idle.empty()) {
        Easy h = std::move(idle.back());
        idle.pop_back();
        return h;
      }
    }
    return Easy(curl_easy_init());
  }

  void give(Easy h) {
    std::lock_guard<std::mutex> hold(pool_mutex);
    if (idle.size() < kMaxIdleHandles)
      idle.push_back(std::move(h));
  }

  struct Hop {
    std::string method;
    std::string url;
    const std::optional<std::string>* body;
    bool keep_content_type = true;
  };

  // Sets every option of one hop on a freshly reset handle. Returns false when curl refuses
  // one of the options the client depends on.
  bool configure(CURL* h, const Hop& hop, const UrlOrigin& target, long timeout_ms,
                 curl_slist* headers, Sink& sink, char* errbuf) {
    const char* protocols = https_only ? "https" : "http,https";
    curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
    std::string proxy_url = proxy_for(proxy, target.scheme);
    bool ok = true;
    auto set = [&](CURLoption opt, auto value) {
      ok = ok && curl_easy_setopt(h, opt, value) == CURLE_OK;
    };
    set(CURLOPT_URL, hop.url.c_str());
    set(CURLOPT_SHARE, share.get());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, errbuf);
    set(CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_PROTOCOLS_STR, protocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    // Redirects are followed by `send` itself, so that credentials stay with the origin.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSLVERSION, kTlsVersions);
    set(CURLOPT_PROXY_SSLVERSION, kTlsVersions);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    set(CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    // The built-in roots and nothing else: no bundle file, no directory, no native store.
    set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    set(CURLOPT_PROXY_CAINFO, static_cast<const char*>(nullptr));
    set(CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
    // Only where TLS is spoken: curl copies the blob into every connection it considers.
    if (target.scheme == "https")
      set(CURLOPT_CAINFO_BLOB, &blob);
    if (proxy_url.starts_with("https://"))
      set(CURLOPT_PROXY_CAINFO_BLOB, &blob);
    // An explicit empty proxy also stops curl from reading the environment on its own.
    set(CURLOPT_PROXY, proxy_url.c_str());
    set(CURLOPT_NOPROXY, proxy.no.c_str());
    set(CURLOPT_CONNECTTIMEOUT_MS, std::min(kConnectTimeoutMs, timeout_ms));
    set(CURLOPT_TIMEOUT_MS, timeout_ms);
    set(CURLOPT_TCP_KEEPALIVE, 1L);
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&sink));
    set(CURLOPT_WRITEFUNCTION, &on_write);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    set(CURLOPT_XFERINFOFUNCTION, &on_progress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(&sink));
    set(CURLOPT_NOPROGRESS, 0L);
    if (hop.method == "POST") {
      const std::string& body = hop.body && *hop.body ? **hop.body : empty_body;
      set(CURLOPT_POST, 1L);
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      set(CURLOPT_POSTFIELDS, body.c_str());
    } else {
      set(CURLOPT_HTTPGET, 1L);
    }
    return ok;
  }

  HeaderList header_list(const HttpRequest& request, const Hop& hop, bool to_origin) {
    curl_slist* list = nullptr;
    bool accept = false;
    auto add = [&](const std::string& line) { list = curl_slist_append(list, line.c_str()); };
    for (const HttpHeader& hdr : request.headers) {
      if (hdr.credential && !to_origin)
        continue;
      if (!hop.keep_content_type && same_name(hdr.name, "content-type"))
        continue;
      accept = accept || same_name(hdr.name, "accept");
      const SecretString line = SecretString::join({hdr.name, ": ", hdr.value.view()});
      add(line.str());
    }
    if (!accept)
      add("accept: */*");
    // No "Expect: 100-continue" round trip before larger bodies.
    add("Expect:");
    return HeaderList(list);
  }

  std::expected<HttpReply, std::string> send(const HttpRequest& request);

  static inline const std::string empty_body;
};

std::expected<HttpReply, std::string> HttpClient::Impl::send(const HttpRequest& request) {
  milliseconds timeout = request.timeout;
  if (timeout_cap)
    timeout = std::min(timeout, *timeout_cap);
  const auto deadline = Clock::now() + timeout;

  Easy handle = take();
  if (!handle)
    return std::unexpected(std::string("out of memory"));

  Hop hop{request.method, request.url, &request.body, true};
  for (int redirects = 0;; ++redirects) {
    auto target = url_origin(hop.url);
    if (!target)
      return std::unexpected(fmt::format("URL rejected: {}", hop.url.substr(0, 60)));
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return std::unexpected(
          fmt::format("Operation timed out after {} milliseconds", timeout.count()));

    CURL* h = handle.get();
    curl_easy_reset(h);
    Sink sink;
    sink.request = &request;
    sink.handle = h;
    char errbuf[CURL_ERROR_SIZE] = {0};
    HeaderList headers = header_list(request, hop, *target == origin_parts);
    if (!configure(h, hop, *target, static_cast<long>(left), headers.get(), sink, errbuf))
      return std::unexpected(std::string("the HTTP client refused an option"));

    CURLcode rc = curl_easy_perform(h);
    long status = sink.status;
    if (!sink.started)
      curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    std::string error = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    auto reply = [&] {
      HttpReply r;
      r.status = static_cast<std::uint16_t>(std::clamp(status, 0L, 65535L));
      r.body = std::move(sink.body);
      r.too_large = sink.too_large || sink.redirect_too_large;
      r.stopped = sink.stopped;
      return r;
    };

    if (sink.too_large) {
      return reply();
    }
    if (sink.stopped) {
      if (status > 0)
        return reply();
      return std::unexpected(std::string("request cancelled"));
    }
    if (rc != CURLE_OK) {
      // A 2xx stream whose head came ran its course, however it ended: its timeout, a break
      // before the first byte or after many. Only a failure before the head is the client's.
      if (sink.streaming) {
        HttpReply r = reply();
        r.broken = error;
        return r;
      }
      return std::unexpected(error);
    }

    char* location = nullptr;
    if (is_followed_redirect(status) &&
        curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
      if (redirects == kMaxRedirects)
        return std::unexpected(fmt::format("Maximum ({}) redirects followed", kMaxRedirects));
      hop.url = location;
      // As browsers and curl do: 301, 302 and 303 turn a POST into a GET without its body.
      if (hop.method == "POST" && (status == 301 || status == 302 || status == 303)) {
        hop.method = "GET";
        hop.body = nullptr;
        hop.keep_content_type = false;
      }
      continue;
    }
    // Only a handle whose transfer ended cleanly goes back, with its connection kept alive.
    HttpReply r = reply();
    give(std::move(handle));
    return r;
  }
}

std::expected<std::shared_ptr<HttpClient>, std::string> HttpClient::create(
    const std::string& origin, const HttpClientTestOptions& test) {
  // Should curl have been set up already, this keeps its allocator: nothing is mixed.
  std::call_once(g_curl_once, [] {
    g_curl_init = curl_global_init_mem(CURL_GLOBAL_DEFAULT, &curl_memory::allocate,
                                       &curl_memory::release, &curl_memory::reallocate,
                                       &curl_memory::duplicate, &curl_memory::allocate_zeroed);
  });
  if (g_curl_init != CURLE_OK)
    return std::unexpected(std::string(curl_easy_strerror(g_curl_init)));

  curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (!info || !(info->features & CURL_VERSION_SSL))
    return std::unexpected(std::string("libcurl has no TLS support"));

  auto impl = std::make_unique<Impl>();
  impl->origin = origin;
  // Request URLs are the origin and a path joined as they stand, so the origin must be exactly
  // "scheme://host[:port]".
  auto parts = url_origin(origin);
  if (!parts || (parts->scheme != "https" && parts->scheme != "http") || !url_has_no_path(origin))
    return std::unexpected(fmt::format("invalid service origin: {}", origin));
  impl->origin_parts = *parts;
  impl->https_only = origin.starts_with("https://");
  if (!test.ca_pem.empty()) {
    impl->test_ca = test.ca_pem;
    impl->roots = impl->test_ca;
  } else {
    impl->roots = builtin_roots();
  }
  if (impl->roots.empty())
    return std::unexpected(std::string("no root certificates"));
  impl->timeout_cap = test.timeout_cap;
  impl->proxy = read_proxy_env();

  impl->share.reset(curl_share_init());
  if (!impl->share)
    return std::unexpected(std::string("out of memory"));
  CURLSH* sh = impl->share.get();
  // Connections stay with their handles (curl does not support sharing them across threads);
  // name lookups and TLS sessions are shared.
  bool ok =
      curl_share_setopt(sh, CURLSHOPT_LOCKFUNC, &Impl::lock) == CURLSHE_OK &&
      curl_share_setopt(sh, CURLSHOPT_UNLOCKFUNC, &Impl::unlock) == CURLSHE_OK &&
      curl_share_setopt(sh, CURLSHOPT_USERDATA, static_cast<void*>(impl.get())) == CURLSHE_OK &&
      curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
      curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
  if (!ok)
    return std::unexpected(std::string("the HTTP client cannot share its caches"));

  // One handle made up front shows that transfers can be set up at all.
  Easy first(curl_easy_init());
  if (!first)
    return std::unexpected(std::string("out of memory"));
  impl->give(std::move(first));
  return std::shared_ptr<HttpClient>(new HttpClient(std::move(impl)));
}

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::~HttpClient() = default;

const std::string& HttpClient::origin() const {
  return impl_->origin;
}

bool HttpClient::https_only() const {
  return impl_->https_only;
}

std::expected<HttpReply, std::string> HttpClient::send(const HttpRequest& request) {
  return impl_->send(request);
}

}  // namespace zimo
