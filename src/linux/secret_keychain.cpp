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
struct ItemListFree {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

constexpr std::string_view kUnavailable = "keychain unavailable";
constexpr std::string_view kLocked = "keychain: the keyring is locked";
constexpr std::string_view kNoSecret = "keychain: the item's secret could not be read";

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

KeychainRead SecretKeychain::read(std::string_view service, std::string_view account) {
  ServicePtr connection = connect();
  if (!connection)
    return std::unexpected(std::string(kUnavailable));
  // A search rather than a lookup: a lookup answers "no item" when the item is locked and the
  // unlock prompt is dismissed, and a login out of reach must not look like no login. The
  // search offers to unlock, and returns locked items too, whatever the user answered.
  GError* raw = nullptr;
  ItemListPtr items(secret_service_search_sync(
      connection.get(), schema(), attributes(service, account).get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &raw));
  ErrorPtr error(raw);
  if (error)
    return std::unexpected(fmt::format("keychain: {}", error->message));
  if (!items)
    return std::optional<SecretString>{};
  auto* item = static_cast<SecretItem*>(items.get()->data);
  if (secret_item_get_locked(item))
    return std::unexpected(std::string(kLocked));
  ValuePtr value(secret_item_get_secret(item));
  if (!value)
    return std::unexpected(std::string(kNoSecret));
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  return std::optional<SecretString>{SecretString(std::string_view(bytes, length))};
}

std::expected<void, std::string> SecretKeychain::write(std::string_view service,
                                                       std::string_view account,
                                                       std::string_view secret) {
  ServicePtr connection = connect();
  if (!connection)
    return std::unexpected(std::string(kUnavailable));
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

std::expected<void, std::string> SecretKeychain::remove(std::string_view service,
                                                        std::string_view account) {
  ServicePtr connection = connect();
  if (!connection)
    return std::unexpected(std::string(kUnavailable));
  GError* raw = nullptr;
  // False without an error when nothing matched: a missing item is no failure.
  secret_service_clear_sync(connection.get(), schema(), attributes(service, account).get(), nullptr,
                            &raw);
  ErrorPtr error(raw);
  if (error)
    return std::unexpected(fmt::format("keychain: {}", error->message));
  return {};
}

}  // namespace zimo
