#include "base/strict_json.h"

#include <vector>

namespace zimo {
namespace {

// Builds the document like nlohmann's own DOM builder, except that a repeated key keeps its
// first value and marks the repeat.
class Builder final : public nlohmann::json_sax<Json> {
 public:
  Json root;

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  bool string(string_t& v) override { return put(Json(std::move(v))); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  bool key(string_t& k) override {
    Json& obj = *stack_.back();
    slot_ = obj.contains(k) ? &obj[std::string(kRepeatedKeyMark) + k] : &obj[k];
    return true;
  }

 private:
  // Where the next value goes. Containers under construction are only ever the last element
  // of their parent, which is not grown until they are closed, so the pointers stay valid.
  Json* place(Json v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    Json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }
  bool put(Json v) {
    place(std::move(v));
    return true;
  }
  bool open(Json v) {
    stack_.push_back(place(std::move(v)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  std::vector<Json*> stack_;
  Json* slot_ = nullptr;
};

}  // namespace

std::optional<Json> parse_strict_json(std::string_view text) {
  // nlohmann skips a leading byte-order mark and takes a NUL byte for the end of the input; both
  // are text outside the value for us (a NUL inside a string would have to be escaped).
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos)
    return std::nullopt;
  Builder builder;
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json,
                         /*strict=*/true, /*ignore_comments=*/false);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!ok)
    return std::nullopt;
  return std::move(builder.root);
}

bool key_repeated(const Json& obj, std::string_view key) {
  return obj.is_object() && obj.contains(std::string(kRepeatedKeyMark).append(key));
}

}  // namespace zimo
