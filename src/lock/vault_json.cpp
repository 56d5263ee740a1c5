/*
 * Turns a vault record into compact JSON and reads it back from the object form or the nine-value
 * array form. Writing formats each field with fmt in a fixed key order, quoting strings through
 * the JSON library. Reading parses strictly, then `record_fields` walks the nine keys in order
 * with one reader per field, and a visitor decides whether each value comes from a named member or
 * from the next array slot; the first failure stops the walk. The part readers share small helpers
 * that turn each failure into a text naming the field and the problem.
 */
#include "lock/vault_json.h"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <optional>

#include "base/strict_json.h"

namespace zimo {
namespace {

// Quotes through the JSON library with no indent and non-ASCII kept as UTF-8; invalid UTF-8 is
// replaced instead of thrown on.
std::string quoted(const std::string& s) {
  return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

const char* flag(bool b) {
  return b ? "true" : "false";
}

// Signed and unsigned integers both name as "integer", so error texts do not depend on how the
// parser stored a number.
std::string type_name(const Json& v) {
  if (v.is_number_float())
    return "floating point";
  if (v.is_number_unsigned())
    return "integer";
  if (v.is_number_integer())
    return "integer";
  return v.type_name();
}

std::unexpected<std::string> wrong_type(const Json& v, std::string_view expected) {
  return std::unexpected(fmt::format("invalid type: {}, expected {}", type_name(v), expected));
}

ReadResult<bool> read_bool(const Json& v) {
  if (!v.is_boolean())
    return wrong_type(v, "a boolean");
  return v.get<bool>();
}

// A non-negative integer no larger than `max`. Floats fail even when whole, negatives fail
// (minus zero reads as zero).
ReadResult<std::uint64_t> read_uint(const Json& v, std::uint64_t max) {
  std::uint64_t n = 0;
  if (v.is_number_unsigned()) {
    n = v.get<std::uint64_t>();
  } else if (v.is_number_integer()) {
    // The parser gives negatives only; values built in code may hold any signed number.
    const std::int64_t i = v.get<std::int64_t>();
    if (i < 0)
      return std::unexpected(fmt::format("invalid value: integer `{}`, out of range", i));
    n = static_cast<std::uint64_t>(i);
  } else {
    return wrong_type(v, "an unsigned integer");
  }
  // The bound is checked after the sign, so a negative reports its own value; with max 255, the
  // value 300 fails here.
  if (n > max)
    return std::unexpected(fmt::format("invalid value: integer `{}`, out of range", n));
  return n;
}

// Bounding by T's maximum keeps the cast from truncating: 256 read as uint8_t is refused instead
// of becoming 0.
template <class T>
ReadResult<T> read_uint_as(const Json& v) {
  auto n = read_uint(v, std::numeric_limits<T>::max());
  if (!n)
    return std::unexpected(n.error());
  return static_cast<T>(*n);
}

ReadResult<std::string> read_string(const Json& v) {
  if (!v.is_string())
    return wrong_type(v, "a string");
  return v.get<std::string>();
}

// The value of a known key of an object: none when it is missing, an error when it was given
// twice.
ReadResult<const Json*> member(const Json& obj, std::string_view key) {
  // Checked before the lookup, so a repeated key is refused instead of one of its values being
  // taken.
  if (key_repeated(obj, key))
    return std::unexpected(fmt::format("duplicate field `{}`", key));
  auto it = obj.find(key);
  // A missing key is a null pointer inside a success, which callers tell apart from the duplicate
  // error.
  return it == obj.end() ? nullptr : &*it;
}

std::unexpected<std::string> missing(std::string_view key) {
  return std::unexpected(fmt::format("missing field `{}`", key));
}

std::unexpected<std::string> bad_length(std::size_t n, std::string_view expected) {
  return std::unexpected(fmt::format("invalid length {}, expected {}", n, expected));
}

std::unexpected<std::string> in_field(std::string_view key, const std::string& error) {
  return std::unexpected(fmt::format("{}: {}", key, error));
}

// Reads a required field of an object-form value into `out` with `read`.
template <class T, class Read>
ReadResult<bool> required(const Json& obj, std::string_view key, T& out, Read read) {
  auto m = member(obj, key);
  if (!m)
    return std::unexpected(m.error());
  // Missing and duplicate keys report the key alone; a bad value gets the key as prefix, e.g. "m:
  // invalid type: string, expected an unsigned integer".
  if (!*m)
    return missing(key);
  auto r = read(**m);
  if (!r)
    return in_field(key, r.error());
  out = std::move(*r);
  return true;
}

// The index of each name is the value of its PolicyField, so this order must match the enum's
// first seven members; it is also the order of the policy's array form.
constexpr std::array<std::string_view, 7> kPolicyKeys = {
    "onLaunch", "everyTrade", "idleMin", "onSleep", "gateViews", "hideDetails", "touchId"};

// idleMin is the only numeric field, read as uint32; every other field must be a boolean. The
// switch's last cases have nothing left to do.
ReadResult<bool> set_policy_field(Policy& p, PolicyField f, const Json& v) {
  if (f == PolicyField::IdleMin) {
    auto n = read_uint_as<std::uint32_t>(v);
    if (!n)
      return std::unexpected(n.error());
    p.idleMin = *n;
    return true;
  }
  auto b = read_bool(v);
  if (!b)
    return std::unexpected(b.error());
  switch (f) {
    case PolicyField::OnLaunch:
      p.onLaunch = *b;
      break;
    case PolicyField::EveryTrade:
      p.everyTrade = *b;
      break;
    case PolicyField::OnSleep:
      p.onSleep = *b;
      break;
    case PolicyField::GateViews:
      p.gateViews = *b;
      break;
    case PolicyField::HideDetails:
      p.hideDetails = *b;
      break;
    case PolicyField::TouchId:
      p.touchId = *b;
      break;
    case PolicyField::IdleMin:
    case PolicyField::Skip:
      break;
  }
  return true;
}

// JSON null means no token; any other non-string value is an error.
ReadResult<std::optional<std::string>> read_tok(const Json& v) {
  if (v.is_null())
    return std::optional<std::string>();
  auto s = read_string(v);
  if (!s)
    return std::unexpected(s.error());
  return std::optional<std::string>(std::move(*s));
}

// The version must fit in a byte: 256 is refused.
ReadResult<std::uint8_t> read_version(const Json& v) {
  return read_uint_as<std::uint8_t>(v);
}

// The record's fields in key order, with their readers, shared by both forms.
template <class Visit>
ReadResult<bool> record_fields(VaultFile& out, Visit visit) {
  ReadResult<bool> r = true;
  // A step visits only while r still holds success, so the first failing field's error is returned
  // and no later field is read; in the array form this also stops the index from advancing.
  auto step = [&](std::string_view key, auto& field, auto read) {
    if (r)
      r = visit(key, field, read);
  };
  step("v", out.v, read_version);
  step("kind", out.kind, kind_from_json);
  step("salt", out.salt, read_string);
  step("kdf", out.kdf, kdf_from_json);
  step("wdek", out.wdek, read_string);
  step("tok", out.tok, read_tok);
  step("policy", out.policy, policy_from_json);
  step("mac", out.mac, read_string);
  step("attempts", out.attempts, attempts_from_json);
  return r;
}

}  // namespace

// Any kind other than Pass names "pin".
std::string_view kind_name(SecretKind kind) {
  return kind == SecretKind::Pass ? "pass" : "pin";
}

// The position found is cast straight to the enum, which relies on kPolicyKeys and PolicyField
// sharing one order.
PolicyField policy_field(std::string_view key) {
  for (std::size_t i = 0; i < kPolicyKeys.size(); ++i) {
    if (key == kPolicyKeys[i])
      return static_cast<PolicyField>(i);
  }
  return PolicyField::Skip;
}

// Formatted by hand rather than through the JSON library so the bytes stay fixed: key order, no
// spaces, booleans as true or false, idleMin as a bare integer.
std::string policy_to_json(const Policy& p) {
  return fmt::format(
      R"({{"onLaunch":{},"everyTrade":{},"idleMin":{},"onSleep":{},"gateViews":{},"hideDetails":{},"touchId":{}}})",
      flag(p.onLaunch), flag(p.everyTrade), p.idleMin, flag(p.onSleep), flag(p.gateViews),
      flag(p.hideDetails), flag(p.touchId));
}

// Strings go through `quoted` and numbers are written bare; a missing tok is written as null,
// which read_tok reads back as no token.
std::string vault_to_json(const VaultFile& v) {
  return fmt::format(
      R"({{"v":{},"kind":"{}","salt":{},"kdf":{{"m":{},"t":{},"p":{}}},"wdek":{},"tok":{},"policy":{},"mac":{},"attempts":{{"fails":{},"until":{}}}}})",
      v.v, kind_name(v.kind), quoted(v.salt), v.kdf.m, v.kdf.t, v.kdf.p, quoted(v.wdek),
      v.tok ? quoted(*v.tok) : "null", policy_to_json(v.policy), quoted(v.mac), v.attempts.fails,
      v.attempts.until);
}

ReadResult<VaultFile> vault_from_json(std::string_view text) {
  auto doc = parse_strict_json(text);
  // Any parse failure gives this one fixed text, without the parser's detail.
  if (!doc)
    return std::unexpected("not one JSON value");
  VaultFile out;
  if (doc->is_object()) {
    const Json& obj = *doc;
    auto r =
        record_fields(out, [&](std::string_view key, auto& field, auto read) -> ReadResult<bool> {
          auto m = member(obj, key);
          if (!m)
            return std::unexpected(m.error());
          if (!*m) {
            // In the object form tok may be absent as well as null; every other key is required.
            if (key == "tok")
              return true;  // absent: no device linked
            return missing(key);
          }
          auto value = read(**m);
          if (!value)
            return in_field(key, value.error());
          field = std::move(*value);
          return true;
        });
    if (!r)
      return std::unexpected(r.error());
    return out;
  }
  if (doc->is_array()) {
    const Json& arr = *doc;
    // One value per key in record_fields order: v, kind, salt, kdf, wdek, tok, policy, mac,
    // attempts. The size check keeps every arr[i] in range.
    if (arr.size() != 9)
      return bad_length(arr.size(), "an array of 9 values");
    std::size_t i = 0;
    auto r =
        record_fields(out, [&](std::string_view key, auto& field, auto read) -> ReadResult<bool> {
          auto value = read(arr[i++]);
          if (!value)
            return in_field(key, value.error());
          field = std::move(*value);
          return true;
        });
    if (!r)
      return std::unexpected(r.error());
    return out;
  }
  // Any other top-level value, such as a string or number, is refused with its type name.
  return wrong_type(*doc, "a vault record");
}

ReadResult<Policy> policy_from_json(const Json& value) {
  Policy p;  // every key is optional; a missing one keeps its default
  if (value.is_object()) {
    for (std::size_t i = 0; i < kPolicyKeys.size(); ++i) {
      auto m = member(value, kPolicyKeys[i]);
      if (!m)
        return std::unexpected(m.error());
      if (!*m)
        continue;
      auto r = set_policy_field(p, static_cast<PolicyField>(i), **m);
      if (!r)
        return in_field(kPolicyKeys[i], r.error());
    }
    return p;
  }
  if (value.is_array()) {
    // The array may be shorter than seven: a prefix of the key order, the rest keeping defaults;
    // [false, true] sets only onLaunch and everyTrade.
    if (value.size() > kPolicyKeys.size())
      return bad_length(value.size(), "an array of at most 7 values");
    for (std::size_t i = 0; i < value.size(); ++i) {
      auto r = set_policy_field(p, static_cast<PolicyField>(i), value[i]);
      if (!r)
        return in_field(kPolicyKeys[i], r.error());
    }
    return p;
  }
  return wrong_type(value, "a policy");
}

ReadResult<Kdf> kdf_from_json(const Json& value) {
  Kdf k;
  // Object form requires m, t and p, read in that order and stopping at the first error; array
  // form is [m, t, p], and its errors carry no field name.
  auto u32 = read_uint_as<std::uint32_t>;
  if (value.is_object()) {
    ReadResult<bool> r = required(value, "m", k.m, u32);
    if (r)
      r = required(value, "t", k.t, u32);
    if (r)
      r = required(value, "p", k.p, u32);
    if (!r)
      return std::unexpected(r.error());
    return k;
  }
  if (value.is_array()) {
    if (value.size() != 3)
      return bad_length(value.size(), "an array of 3 numbers");
    std::array<std::uint32_t*, 3> fields = {&k.m, &k.t, &k.p};
    for (std::size_t i = 0; i < 3; ++i) {
      auto n = u32(value[i]);
      if (!n)
        return std::unexpected(n.error());
      *fields[i] = *n;
    }
    return k;
  }
  return wrong_type(value, "a key-derivation cost");
}

ReadResult<Attempts> attempts_from_json(const Json& value) {
  Attempts a;
  // fails must fit in uint32 and until in uint64; the array form is [fails, until].
  auto u32 = read_uint_as<std::uint32_t>;
  auto u64 = read_uint_as<std::uint64_t>;
  if (value.is_object()) {
    ReadResult<bool> r = required(value, "fails", a.fails, u32);
    if (r)
      r = required(value, "until", a.until, u64);
    if (!r)
      return std::unexpected(r.error());
    return a;
  }
  if (value.is_array()) {
    if (value.size() != 2)
      return bad_length(value.size(), "an array of 2 numbers");
    auto fails = u32(value[0]);
    if (!fails)
      return std::unexpected(fails.error());
    auto until = u64(value[1]);
    if (!until)
      return std::unexpected(until.error());
    a.fails = *fails;
    a.until = *until;
    return a;
  }
  return wrong_type(value, "the attempts");
}

// Names match case as written: "Pin" is an unknown variant.
ReadResult<SecretKind> kind_from_json(const Json& value) {
  auto by_name = [](const std::string& name) -> ReadResult<SecretKind> {
    if (name == "pin")
      return SecretKind::Pin;
    if (name == "pass")
      return SecretKind::Pass;
    return std::unexpected(fmt::format("unknown variant `{}`, expected `pin` or `pass`", name));
  };
  if (value.is_string())
    return by_name(value.get<std::string>());
  // The one-key object form of a unit variant: {"pin": null}.
  if (value.is_object()) {
    // The one-key form rejects {} and objects with two keys before looking at names.
    if (value.size() != 1)
      return std::unexpected("expected an object with exactly one key");
    auto it = value.begin();
    if (!it.value().is_null())
      return wrong_type(it.value(), "unit variant");
    return by_name(it.key());
  }
  return wrong_type(value, "`pin` or `pass`");
}

}  // namespace zimo
