#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/commands/prefs.h"
#include "app/prefs_file.h"
#include "fakes.h"

namespace zimo {
namespace {

namespace fs = std::filesystem;
using test::TestApp;

// A private directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "zimo-prefs-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
      throw std::runtime_error("mkdtemp");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(path_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void put(const fs::path& p, std::string_view text) {
  std::ofstream(p, std::ios::binary) << text;
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

std::size_t entries_in(const fs::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir))
    ++n;
  return n;
}

void set_lock(TestApp& t, bool vault, bool unlocked, bool token = false) {
  t.core().vault_state.with([&](LockState& s) {
    if (vault)
      s.vault = VaultFile{};
    s.unlocked = unlocked;
    if (unlocked)
      s.dek = Key32{};
    if (token)
      s.token = SecretString("zmo_token");
  });
}

Prefs prefs_of(TestApp& t) {
  return t.core().prefs.with([](Prefs& p) { return p; });
}

TEST(PrefsFile, ReaderRules) {
  struct Case {
    std::string text;
    std::optional<Prefs> want;
  };
  const Prefs tt{true, true}, tf{true, false}, ff{false, false};
  const std::vector<Case> cases = {
      {R"({"clipboard":true,"calls":true})", tt},
      {R"({"calls":false,"clipboard":true})", tf},
      {" \t\r\n{ \"clipboard\" : true , \"calls\" : false }\r\n\t ", tf},
      {R"({"clipboard":false,"calls":false})", ff},
      // other keys are skipped whatever they hold, repeated or not
      {R"({"x":{"a":[1,{"b":null}],"a":2},"clipboard":true,"calls":true,"x":"y"})", tt},
      {R"({"clip\u0062oard":true,"calls":false})", tf},
      {R"([true,false])", tf},
      {" [ true , true ] ", tt},
      // missing, repeated or non-boolean switches
      {R"({"clipboard":true})", std::nullopt},
      {R"({"calls":true})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"Clipboard":true,"calls":true})", std::nullopt},
      {R"({"clipboard":1,"calls":0})", std::nullopt},
      {R"({"clipboard":"true","calls":true})", std::nullopt},
      {R"({"clipboard":null,"calls":true})", std::nullopt},
      {R"({"clipboard":[true],"calls":true})", std::nullopt},
      {R"({"clipboard":{},"calls":true})", std::nullopt},
      {R"({"clipboard":true,"calls":true,"clipboard":true})", std::nullopt},
      {R"({"calls":false,"clipboard":true,"calls":false})", std::nullopt},
      // the array form
      {R"([true])", std::nullopt},
      {R"([true,false,true])", std::nullopt},
      {R"([])", std::nullopt},
      {R"([1,0])", std::nullopt},
      {R"([[true],false])", std::nullopt},
      {R"([true,{}])", std::nullopt},
      // other values, and what may stand around the value
      {"true", std::nullopt},
      {"null", std::nullopt},
      {R"("clipboard")", std::nullopt},
      {"1", std::nullopt},
      {"", std::nullopt},
      {" \n", std::nullopt},
      {"\xEF\xBB\xBF{\"clipboard\":true,\"calls\":true}", std::nullopt},
      {R"({"clipboard":true,"calls":true}{"clipboard":true,"calls":true})", std::nullopt},
      {R"([true,false] [true,false])", std::nullopt},
      {R"({"clipboard":true,"calls":true}x)", std::nullopt},
      {"{\"clipboard\":true,\"calls\":true}\f", std::nullopt},
      {R"({"clipboard":true,"calls":true,})", std::nullopt},
      {"// note\n{\"clipboard\":true,\"calls\":true}", std::nullopt},
      {"{\"x\":\"\xFF\",\"clipboard\":true,\"calls\":true}", std::nullopt},
      {R"({"clipboard":true,"calls":tru})", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_prefs_file(c.text), c.want) << c.text;

  // A NUL byte is not the end of the text.
  EXPECT_EQ(parse_prefs_file(std::string_view("[true,false]\0x", 14)), std::nullopt);
  EXPECT_EQ(parse_prefs_file(std::string_view("[true,false]\0", 13)), std::nullopt);
  // Deep nesting inside a skipped key neither crashes nor counts.
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(parse_prefs_file(R"({"x":)" + deep + R"(,"clipboard":true,"calls":false})"), tf);
}

TEST(PrefsFile, WrittenTextReadsBack) {
  EXPECT_EQ(prefs_file_text({true, false}), R"({"clipboard":true,"calls":false})");
  for (bool a : {false, true}) {
    for (bool b : {false, true})
      EXPECT_EQ(parse_prefs_file(prefs_file_text({a, b})), (Prefs{a, b}));
  }
}

TEST(PrefsFile, WriteMakesDirectoriesAndReplacesKeepingPermissions) {
  TempDir tmp;
  ::umask(022);
  fs::path file = tmp.path() / "a" / "b" / "prefs.json";
  ASSERT_TRUE(write_prefs_file(file, {true, false}).has_value());
  EXPECT_EQ(slurp(file), R"({"clipboard":true,"calls":false})");
  EXPECT_EQ(mode_of(file), 0644u);  // 0666 narrowed by the umask
  EXPECT_EQ(mode_of(tmp.path() / "a"), 0755u);

  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(write_prefs_file(file, {false, true}).has_value());
  EXPECT_EQ(slurp(file), R"({"clipboard":false,"calls":true})");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(entries_in(file.parent_path()), 1u);  // no temporary left behind

  ::umask(077);
  fs::path other = tmp.path() / "prefs.json";
  ASSERT_TRUE(write_prefs_file(other, {false, false}).has_value());
  EXPECT_EQ(mode_of(other), 0600u);
  ::umask(022);
}

TEST(PrefsFile, WritesThroughASymbolicLink) {
  TempDir tmp;
  put(tmp.path() / "real.json", "old");
  fs::create_symlink("real.json", tmp.path() / "prefs.json");
  ASSERT_TRUE(write_prefs_file(tmp.path() / "prefs.json", {true, true}).has_value());
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "prefs.json"));
  EXPECT_EQ(slurp(tmp.path() / "real.json"), R"({"clipboard":true,"calls":true})");
}

// The old file stays whole when the new text cannot be written: here the disk "fills up"
// after a few bytes, the case where a rewrite in place would lose the file.
TEST(PrefsFile, FailedWriteLeavesOldFileWhole) {
  TempDir tmp;
  fs::path file = tmp.path() / "prefs.json";
  const std::string old = R"({"clipboard":true,"calls":true})";
  put(file, old);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto prev = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = saved;
  tiny.rlim_cur = 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  auto r = write_prefs_file(file, {false, false});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, prev);

  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("write: ")) << r.error();
  EXPECT_EQ(slurp(file), old);
  EXPECT_EQ(entries_in(tmp.path()), 1u);
}

TEST(PrefsFile, UnwritableDirectoryLeavesOldFileWhole) {
  TempDir tmp;
  fs::path dir = tmp.path() / "cfg";
  fs::create_directory(dir);
  fs::path file = dir / "prefs.json";
  const std::string old = R"([true,true])";
  put(file, old);
  fs::permissions(file, fs::perms(0644));
  fs::permissions(dir, fs::perms(0555));

  if (::geteuid() == 0) {
    // Root writes anywhere; try as an unprivileged user, who may read but not create here.
    fs::permissions(tmp.path(), fs::perms(0755));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(2);
      ::_exit(write_prefs_file(file, {false, false}) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
  } else {
    auto r = write_prefs_file(file, {false, false});
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("create: ")) << r.error();
  }
  EXPECT_EQ(slurp(file), old);
  EXPECT_EQ(entries_in(dir), 1u);

  // A directory where the file belongs: refused, nothing changes.
  fs::create_directory(tmp.path() / "d");
  fs::create_directory(tmp.path() / "d" / "prefs.json");
  EXPECT_FALSE(write_prefs_file(tmp.path() / "d" / "prefs.json", {true, true}).has_value());
  EXPECT_EQ(entries_in(tmp.path() / "d"), 1u);
}

TEST(LoadPrefs, FileOrDefaults) {
  TempDir tmp;
  TestApp t;
  auto load_with = [&](std::optional<fs::path> dir) {
    t.core().prefs.with([](Prefs& p) { p = Prefs{true, true}; });
    t.app->config_dir = std::move(dir);
    load_prefs(*t.app);
    return prefs_of(t);
  };
  EXPECT_EQ(load_with(std::nullopt), (Prefs{false, false}));
  EXPECT_EQ(load_with(tmp.path()), (Prefs{false, false}));  // no file yet
  EXPECT_FALSE(fs::exists(tmp.path() / "prefs.json"));      // and none is made
  put(tmp.path() / "prefs.json", R"({"calls":true,"clipboard":false})");
  EXPECT_EQ(load_with(tmp.path()), (Prefs{false, true}));
  put(tmp.path() / "prefs.json", R"({"calls":true})");
  EXPECT_EQ(load_with(tmp.path()), (Prefs{false, false}));
  EXPECT_EQ(slurp(tmp.path() / "prefs.json"), R"({"calls":true})");  // left as it was
}

TEST(SetPrefs, ArgumentForms) {
  struct Case {
    Json args;
    std::optional<Prefs> want;  // none: the argument error
  };
  const std::vector<Case> cases = {
      {{{"prefs", {{"clipboard", true}, {"calls", false}}}}, Prefs{true, false}},
      {{{"prefs", {{"clipboard", false}, {"calls", true}, {"other", {1, 2}}}}}, Prefs{false, true}},
      {{{"prefs", {true, false}}}, Prefs{true, false}},
      {{{"prefs", {{"clipboard", true}}}}, std::nullopt},
      {{{"prefs", {{"clipboard", 1}, {"calls", 0}}}}, std::nullopt},
      {{{"prefs", {true}}}, std::nullopt},
      {{{"prefs", {true, false, true}}}, std::nullopt},
      {{{"prefs", {1, 0}}}, std::nullopt},
      {{{"prefs", "true"}}, std::nullopt},
      {{{"prefs", nullptr}}, std::nullopt},
      {Json::object(), std::nullopt},
  };
  for (const Case& c : cases) {
    TestApp t;
    set_lock(t, true, true);
    Reply r = t.call("set_prefs", c.args);
    if (c.want) {
      ASSERT_TRUE(r.has_value()) << c.args.dump() << " " << r.error();
      EXPECT_EQ(prefs_of(t), *c.want);
    } else {
      ASSERT_FALSE(r.has_value()) << c.args.dump();
      EXPECT_TRUE(r.error().starts_with("invalid args `prefs` for command `set_prefs`: "))
          << r.error();
      EXPECT_EQ(prefs_of(t), (Prefs{false, false}));
    }
  }
  TestApp t;
  EXPECT_EQ(t.call("set_prefs", Json::object()).error(),
            "invalid args `prefs` for command `set_prefs`: command set_prefs missing required "
            "key prefs");
  // The argument is read before the lock is looked at.
  EXPECT_EQ(t.call("set_prefs", {{"prefs", {{"clipboard", true}}}}).error(),
            "invalid args `prefs` for command `set_prefs`: missing field `calls`");
}

TEST(SetPrefs, NeedsAnUnlockedVault) {
  TempDir tmp;
  for (bool vault : {false, true}) {
    TestApp t;
    t.app->config_dir = tmp.path();
    set_lock(t, vault, false, /*token=*/true);
    t.core().last_clip.with([](std::string& c) { c = "0xabc"; });
    EXPECT_EQ(t.call("set_prefs", {{"prefs", {true, true}}}).error(), "E_LOCKED");
    EXPECT_EQ(prefs_of(t), (Prefs{false, false}));
    EXPECT_EQ(t.core().last_clip.with([](std::string& c) { return c; }), "0xabc");
    EXPECT_FALSE(fs::exists(tmp.path() / "prefs.json"));
  }
}

TEST(SetPrefs, StoresWritesAndApplies) {
  TempDir tmp;
  TestApp t;
  t.app->config_dir = tmp.path() / "zimo";
  set_lock(t, true, true, /*token=*/true);
  // A stream that set_prefs starts finds the app paused, waits one step and is ended there, so
  // each start shows as one recorded sleep.
  t.core().paused = true;
  t.clock.on_sleep = [&](std::uint64_t) { t.core().stream_gen.fetch_add(1); };
  auto starts = [&] { return t.clock.sleeps().size(); };
  auto clip = [&] { return t.core().last_clip.with([](std::string& c) { return c; }); };
  auto set_clip = [&](std::string v) { t.core().last_clip.with([&](std::string& c) { c = v; }); };
  fs::path file = tmp.path() / "zimo" / "prefs.json";

  set_clip("0xabc");
  Reply r = t.call("set_prefs", {{"prefs", {{"clipboard", true}, {"calls", false}}}});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->dump(), R"({"calls":false,"clipboard":true})");    // ascending keys for the page
  EXPECT_EQ(slurp(file), R"({"clipboard":true,"calls":false})");  // clipboard first in the file
  EXPECT_EQ(clip(), "0xabc");  // watching stays on: the last report stands
  EXPECT_EQ(starts(), 0u);     // `calls` did not change

  r = t.call("set_prefs", {{"prefs", {true, true}}});
  EXPECT_EQ(starts(), 1u);
  EXPECT_EQ(slurp(file), R"({"clipboard":true,"calls":true})");

  // The same values again: rewritten, not restarted; switching watching off forgets the clip.
  fs::remove(file);
  r = t.call("set_prefs", {{"prefs", {false, true}}});
  EXPECT_EQ(starts(), 1u);
  EXPECT_EQ(clip(), "");
  set_clip("0xdef");
  r = t.call("set_prefs", {{"prefs", {false, true}}});
  EXPECT_EQ(clip(), "");
  EXPECT_EQ(slurp(file), R"({"clipboard":false,"calls":true})");
  EXPECT_EQ(starts(), 1u);

  // Without the device token in memory a change of `calls` starts nothing.
  t.core().vault_state.with([](LockState& s) { s.token.reset(); });
  r = t.call("set_prefs", {{"prefs", {false, false}}});
  EXPECT_EQ(starts(), 1u);
  EXPECT_EQ(prefs_of(t), (Prefs{false, false}));
}

// A write that fails is reported and changes nothing, so the page's box and the next start
// agree with what the core holds; without a configuration directory there is nothing to write.
TEST(SetPrefs, AFailedWriteIsReportedAndChangesNothing) {
  TempDir tmp;
  put(tmp.path() / "file", "x");
  {
    TestApp t;
    t.app->config_dir = tmp.path() / "file" / "zimo";
    set_lock(t, true, true, /*token=*/true);
    t.core().last_clip.with([](std::string& c) { c = "0xabc"; });
    auto gen = t.core().stream_gen.load();
    Reply r = t.call("set_prefs", {{"prefs", {false, true}}});
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("Could not save the settings (mkdir: ")) << r.error();
    EXPECT_EQ(prefs_of(t), (Prefs{false, false}));
    EXPECT_EQ(t.core().last_clip.with([](std::string& c) { return c; }), "0xabc");
    EXPECT_EQ(t.core().stream_gen.load(), gen);
  }
  TestApp t;
  t.app->config_dir = std::nullopt;
  set_lock(t, true, true);
  Reply r = t.call("set_prefs", {{"prefs", {true, true}}});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, (Json{{"calls", true}, {"clipboard", true}}));
  EXPECT_EQ(prefs_of(t), (Prefs{true, true}));
}

// Whatever stands where the file belongs gives the defaults at once: a directory, a FIFO
// nobody writes to (which would block a plain open), an endless device, a file too large.
TEST(LoadPrefs, HostileFilesGiveTheDefaults) {
  TempDir tmp;
  fs::path file = tmp.path() / "prefs.json";
  const std::string good = R"({"clipboard":true,"calls":true})";
  auto load = [&] {
    TestApp t;
    t.core().prefs.with([](Prefs& p) { p = Prefs{true, true}; });
    t.app->config_dir = tmp.path();
    load_prefs(*t.app);
    return prefs_of(t);
  };
  fs::create_directory(file);
  EXPECT_EQ(load(), (Prefs{false, false})) << "directory";
  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(load(), (Prefs{false, false})) << "fifo";
  fs::remove(file);
  fs::create_symlink("/dev/zero", file);
  EXPECT_EQ(load(), (Prefs{false, false})) << "/dev/zero";
  fs::remove(file);
  // The size limit counts the whole file, skipped keys and blanks included.
  std::string padded = good;
  padded.insert(1, R"("pad":")" + std::string(kPrefsFileMaxBytes, 'x') + R"(",)");
  put(file, padded);
  EXPECT_EQ(load(), (Prefs{false, false})) << "too large";
  put(file, good + std::string(kPrefsFileMaxBytes - good.size(), ' '));
  EXPECT_EQ(load(), (Prefs{true, true})) << "at the limit";
  fs::remove(file);
  fs::create_symlink(tmp.path() / "real.json", file);
  put(tmp.path() / "real.json", good);
  EXPECT_EQ(load(), (Prefs{true, true})) << "a link to a regular file";
}

}  // namespace
}  // namespace zimo
