#include "app/prefs_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "base/json.h"
#include "base/strict_json.h"

namespace zimo {

namespace fs = std::filesystem;

std::string prefs_file_text(const Prefs& prefs) {
  return fmt::format(R"({{"clipboard":{},"calls":{}}})", prefs.clipboard, prefs.calls);
}

namespace {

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
  // The vault's strict reader: one value, nothing but blanks around it, repeats kept visible.
  std::optional<Json> doc = parse_strict_json(bytes);
  if (!doc)
    return std::nullopt;
  if (doc->is_array()) {
    if (doc->size() != 2 || !(*doc)[0].is_boolean() || !(*doc)[1].is_boolean())
      return std::nullopt;
    return Prefs{(*doc)[0].get<bool>(), (*doc)[1].get<bool>()};
  }
  if (!doc->is_object())
    return std::nullopt;
  Prefs prefs;
  for (auto [key, slot] :
       {std::pair{"clipboard", &prefs.clipboard}, std::pair{"calls", &prefs.calls}}) {
    auto it = doc->find(key);
    if (it == doc->end() || !it->is_boolean() || key_repeated(*doc, key))
      return std::nullopt;
    *slot = it->get<bool>();
  }
  return prefs;
}

std::optional<Prefs> read_prefs_file(const fs::path& path) {
  // Whatever stands at the path is outside input: a FIFO must not block start-up (hence
  // O_NONBLOCK), a device such as /dev/zero must not be read without end, so only a regular
  // file is read, and only up to a size no real preferences file comes near.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  struct stat st {};
  std::string bytes;
  bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (whole) {
    bytes.resize(kPrefsFileMaxBytes + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        whole = false;
      if (n <= 0)
        break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  }
  ::close(fd);
  if (!whole || bytes.size() > kPrefsFileMaxBytes)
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
