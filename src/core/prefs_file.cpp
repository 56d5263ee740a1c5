#include "core/prefs_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/json.h"

namespace zimo {

namespace fs = std::filesystem;

std::string prefs_file_text(const Prefs& prefs) {
  return fmt::format(R"({{"clipboard":{},"calls":{}}})", prefs.clipboard, prefs.calls);
}

namespace {

// Walks the parse without building a document, so a key given twice is still visible (a
// document keeps only one of them). Returning false from any callback ends the parse.
class PrefsReader {
 public:
  using Sax = nlohmann::json_sax<Json>;

  bool null() { return value({}); }
  bool boolean(bool b) { return value(b); }
  bool number_integer(Sax::number_integer_t) { return value({}); }
  bool number_unsigned(Sax::number_unsigned_t) { return value({}); }
  bool number_float(Sax::number_float_t, const Sax::string_t&) { return value({}); }
  bool string(Sax::string_t&) { return value({}); }
  bool binary(Sax::binary_t&) { return value({}); }

  bool start_object(std::size_t) { return open(Shape::Object); }
  bool start_array(std::size_t) { return open(Shape::Array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Sax::string_t& k) {
    if (depth_ == 1)
      field_ = k == "clipboard" ? Field::Clipboard : k == "calls" ? Field::Calls : Field::Other;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  std::optional<Prefs> result() const {
    if (shape_ == Shape::Object && seen_clipboard_ && seen_calls_)
      return prefs_;
    if (shape_ == Shape::Array && elements_ == 2)
      return prefs_;
    return std::nullopt;
  }

 private:
  enum class Shape { None, Object, Array };
  enum class Field { Other, Clipboard, Calls };

  // A scalar; `b` holds it when it is a boolean.
  bool value(std::optional<bool> b) {
    if (depth_ == 0)
      return false;  // the whole file is a scalar
    if (depth_ > 1)
      return true;  // inside a skipped value
    if (shape_ == Shape::Array) {
      if (!b || elements_ == 2)
        return false;
      (elements_++ == 0 ? prefs_.clipboard : prefs_.calls) = *b;
      return true;
    }
    switch (field_) {
      case Field::Other:
        return true;
      case Field::Clipboard:
        return take(b, seen_clipboard_, prefs_.clipboard);
      case Field::Calls:
        return take(b, seen_calls_, prefs_.calls);
    }
    return false;
  }

  static bool take(std::optional<bool> b, bool& seen, bool& slot) {
    if (!b || seen)
      return false;
    seen = true;
    slot = *b;
    return true;
  }

  bool open(Shape shape) {
    if (depth_ == 0) {
      shape_ = shape;
    } else if (depth_ == 1 && (shape_ == Shape::Array || field_ != Field::Other)) {
      return false;  // a container where a boolean belongs
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  Shape shape_ = Shape::None;
  Field field_ = Field::Other;
  std::size_t depth_ = 0;
  std::size_t elements_ = 0;
  bool seen_clipboard_ = false;
  bool seen_calls_ = false;
  Prefs prefs_;
};

std::string os_error(std::string_view step, int err) {
  return fmt::format("{}: {}", step, std::system_category().message(err));
}

// The file an in-place write would land in: symbolic links followed to their end.
fs::path follow_links(fs::path p) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec)))
      return p;
    fs::path to = fs::read_symlink(p, ec);
    if (ec)
      return p;
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return p;
}

std::expected<void, std::string> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return std::unexpected(os_error("write", n < 0 ? errno : EIO));
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> fill_and_place(int fd, const fs::path& tmp, const fs::path& target,
                                                std::string_view text) {
  // A replaced file keeps its permission bits, as it would when rewritten in place.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      ::fchmod(fd, old.st_mode & 07777) != 0)
    return std::unexpected(os_error("chmod", errno));
  if (auto w = write_all(fd, text); !w)
    return w;
  if (::fsync(fd) != 0)
    return std::unexpected(os_error("fsync", errno));
  if (::rename(tmp.c_str(), target.c_str()) != 0)
    return std::unexpected(os_error("rename", errno));
  return {};
}

}  // namespace

std::optional<Prefs> parse_prefs_file(std::string_view bytes) {
  // nlohmann skips a leading byte-order mark and takes a NUL byte for the end of the input;
  // neither may stand in a JSON file (a NUL inside a string would have to be escaped).
  if (bytes.starts_with("\xEF\xBB\xBF") || bytes.find('\0') != std::string_view::npos)
    return std::nullopt;
  PrefsReader reader;
  try {
    if (!Json::sax_parse(bytes.begin(), bytes.end(), &reader, Json::input_format_t::json, true))
      return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return reader.result();
}

std::optional<Prefs> read_prefs_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad())
    return std::nullopt;
  return parse_prefs_file(bytes);
}

std::expected<void, std::string> write_prefs_file(const fs::path& path, const Prefs& prefs) {
  const fs::path target = follow_links(path);
  const fs::path dir = target.parent_path();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec)
    return std::unexpected(fmt::format("mkdir: {}", ec.message()));

  // A name no other writer uses at the same moment; O_EXCL settles any clash.
  static std::atomic<unsigned> serial{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path tmp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 8; ++tries) {
    tmp = dir / fmt::format(".{}.{}-{:x}-{}", target.filename().string(), ::getpid(), stamp,
                            serial.fetch_add(1));
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST)
      return std::unexpected(os_error("create", errno));
  }
  if (fd < 0)
    return std::unexpected(os_error("create", EEXIST));

  auto placed = fill_and_place(fd, tmp, target, prefs_file_text(prefs));
  ::close(fd);  // the data was flushed by fsync already
  if (!placed) {
    ::unlink(tmp.c_str());
    return placed;
  }
  // Make the rename itself durable; a failure here leaves a correct file that may not survive
  // a power cut, which is no worse than not trying.
  if (int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
    (void)::fsync(d);
    ::close(d);
  }
  return {};
}

}  // namespace zimo
