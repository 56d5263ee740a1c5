#include "linux/secret_keychain.h"

#include <fmt/format.h>
#include <libsecret/secret.h>

#include <memory>
#include <string>

namespace zimo {
namespace {

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct HashTableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
struct ObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;

// Items are found by service and account alone; the schema name is stored with them too.
const SecretSchema* schema() {
  static const SecretSchema s = {"trade.quillmar.zimo.Password",
                                 SECRET_SCHEMA_NONE,
                                 {
                                     {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                 },
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

AttributesPtr attributes(std::string_view service, std::string_view account) {
  const std::string s(service), a(account);
  return AttributesPtr(
      secret_attributes_build(schema(), "service", s.c_str(), "account", a.c_str(), nullptr));
}

// The connection to the Secret Service with a session open, or none when it cannot be reached.
// libsecret keeps one per process, so this is cheap after the first call.
ServicePtr connect() {
  GError* raw = nullptr;
  ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
  ErrorPtr error(raw);
  if (error)
    service.reset();
  return service;
}

}  // namespace

std::optional<SecretString> SecretKeychain::read(std::string_view service,
                                                 std::string_view account) {
  ServicePtr connection = connect();
  if (!connection)
    return std::nullopt;
  GError* raw = nullptr;
  ValuePtr value(secret_service_lookup_sync(connection.get(), schema(),
                                            attributes(service, account).get(), nullptr, &raw));
  ErrorPtr error(raw);
  if (error || !value)
    return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  return SecretString(std::string_view(bytes, length));
}

std::expected<void, std::string> SecretKeychain::write(std::string_view service,
                                                       std::string_view account,
                                                       std::string_view secret) {
  ServicePtr connection = connect();
  if (!connection)
    return std::unexpected("keychain unavailable");
  // libsecret copies the bytes into memory of its own that is never swapped out and is zeroed.
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  const std::string label = fmt::format("{} {}", service, account);
  GError* raw = nullptr;
  // Replaces an item with the same attributes, so a write never leaves two.
  secret_service_store_sync(connection.get(), schema(), attributes(service, account).get(),
                            SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &raw);
  ErrorPtr error(raw);
  if (error)
    return std::unexpected(fmt::format("keychain: {}", error->message));
  return {};
}

void SecretKeychain::remove(std::string_view service, std::string_view account) {
  ServicePtr connection = connect();
  if (!connection)
    return;
  GError* raw = nullptr;
  secret_service_clear_sync(connection.get(), schema(), attributes(service, account).get(), nullptr,
                            &raw);
  ErrorPtr error(raw);  // a missing item and every failure are ignored
}

}  // namespace zimo
