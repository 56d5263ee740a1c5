/*
 * Looks up a command's argument keys in its JSON object and checks their types. Each reader calls
 * `find`, then either returns a copy of the value or fails. Every failure text is built through
 * `invalid`, so it names both the key and the command.
 */
#include "base/args.h"

#include <fmt/format.h>

namespace zimo {

const Json* Args::find(std::string_view key) const {
  // An argument value that is not an object reads as if every key were absent, so the readers
  // report a missing key rather than a type error.
  if (!object_.is_object())
    return nullptr;
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

std::string Args::invalid(std::string_view key, std::string_view reason) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason);
}

// The reason repeats command and key inside the frame; key "pin" of "unlock" gives "invalid args
// `pin` for command `unlock`: command unlock missing required key pin".
std::string Args::missing(std::string_view key) const {
  return invalid(key, fmt::format("command {} missing required key {}", command_, key));
}

namespace {

std::string type_message(std::string_view want, const Json& got) {
  return fmt::format("invalid type: {}, expected {}", got.type_name(), want);
}

}  // namespace

Result<std::string> Args::text(std::string_view key) const {
  const Json* v = find(key);
  if (!v)
    return std::unexpected(missing(key));
  if (!v->is_string())
    return std::unexpected(invalid(key, type_message("a string", *v)));
  return v->get<std::string>();
}

Result<std::optional<std::string>> Args::text_or_null(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null())
    return std::optional<std::string>{};
  if (!v->is_string())
    return std::unexpected(invalid(key, type_message("a string", *v)));
  return std::optional<std::string>{v->get<std::string>()};
}

Result<bool> Args::boolean(std::string_view key) const {
  const Json* v = find(key);
  if (!v)
    return std::unexpected(missing(key));
  if (!v->is_boolean())
    return std::unexpected(invalid(key, type_message("a boolean", *v)));
  return v->get<bool>();
}

Result<double> Args::number(std::string_view key) const {
  const Json* v = find(key);
  if (!v)
    return std::unexpected(missing(key));
  if (!v->is_number())
    return std::unexpected(invalid(key, type_message("a number", *v)));
  return v->get<double>();
}

Result<Json> Args::value(std::string_view key) const {
  const Json* v = find(key);
  if (!v)
    return std::unexpected(missing(key));
  return *v;
}

}  // namespace zimo
