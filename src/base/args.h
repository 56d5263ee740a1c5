#pragma once
// Reading a command's arguments. Every reader fails with the page's invalid-args text, so a
// command body can hand the error straight back.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace zimo {

template <class T>
using Result = std::expected<T, std::string>;

class Args {
 public:
  Args(std::string_view command, const Json& object) : command_(command), object_(object) {}

  std::string_view command() const { return command_; }

  Result<std::string> text(std::string_view key) const;
  // Text or null: a missing key and null both read as none.
  Result<std::optional<std::string>> text_or_null(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<double> number(std::string_view key) const;
  // Any JSON value, null included; only a missing key fails.
  Result<Json> value(std::string_view key) const;

  // "invalid args `{key}` for command `{command}`: {reason}"
  std::string invalid(std::string_view key, std::string_view reason) const;

 private:
  const Json* find(std::string_view key) const;
  std::string missing(std::string_view key) const;

  std::string_view command_;
  const Json& object_;
};

// Unwraps a Result into `var`, or returns its error from the enclosing function.
#define ZIMO_TRY(var, expr)                                   \
  auto var##_result_ = (expr);                                \
  if (!var##_result_)                                         \
    return std::unexpected(std::move(var##_result_.error())); \
  auto var = std::move(*var##_result_)

// Returns the error of a Result<void>-like `expr` from the enclosing function.
#define ZIMO_TRY_VOID(expr)                                    \
  do {                                                         \
    if (auto zimo_result_ = (expr); !zimo_result_)             \
      return std::unexpected(std::move(zimo_result_.error())); \
  } while (false)

}  // namespace zimo
