#include <gtest/gtest.h>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "linux/app_icons.h"
#include "linux/gtk_menus.h"

namespace zimo::linux_shell {
namespace {

TEST(MenuAccelerator, TheControlKeyStandsInForTheCommandKey) {
  struct Case {
    std::string text;
    guint key;
    GdkModifierType mods;
  };
  const std::vector<Case> cases = {
      {"CmdOrCtrl+L", GDK_KEY_l, GDK_CONTROL_MASK},
      {"CmdOrCtrl+Q", GDK_KEY_q, GDK_CONTROL_MASK},
      {"CommandOrControl+Shift+q", GDK_KEY_q, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
      {"Alt+1", GDK_KEY_1, GDK_MOD1_MASK},
  };
  for (const Case& c : cases) {
    guint key = 0;
    GdkModifierType mods{};
    ASSERT_TRUE(parse_menu_accelerator(c.text, &key, &mods)) << c.text;
    EXPECT_EQ(key, c.key) << c.text;
    EXPECT_EQ(mods, c.mods) << c.text;
  }
  for (std::string bad : {"", "L", "CmdOrCtrl+", "CmdOrCtrl+LL", "Hyper+L", "CmdOrCtrl+<", "+L"}) {
    guint key = 0;
    GdkModifierType mods{};
    EXPECT_FALSE(parse_menu_accelerator(bad, &key, &mods)) << bad;
  }
}

TEST(AppIcons, TheCarriedPicturesDecodeAtTheirSizesWithTransparency) {
  struct Case {
    std::span<const unsigned char> png;
    int size;
  };
  for (Case c : {Case{tray_picture(), 48}, Case{window_icon(), 32}}) {
    auto picture = decode_picture(c.png);
    ASSERT_TRUE(picture.has_value()) << picture.error();
    EXPECT_EQ(gdk_pixbuf_get_width(picture->get()), c.size);
    EXPECT_EQ(gdk_pixbuf_get_height(picture->get()), c.size);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(picture->get()));
  }
  const unsigned char junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_FALSE(decode_picture(junk).has_value());
}

}  // namespace
}  // namespace zimo::linux_shell

namespace zimo::linux_shell {
namespace {

// A run killed before it could clean up leaves its tray directory; the next run removes it,
// and nothing else: not a live run's (by its process id, or by its lock when the id means
// nothing here), not a name of another form.
TEST(TrayDirs, OnlyThoseOfDeadRunsAreSwept) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "zimo-run-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path root = tmpl;
  pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0)
    ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);

  auto make = [&](const std::string& name) {
    fs::create_directory(root / name);
    std::ofstream(root / name / "zimo-tray.png") << "png";
    return root / name;
  };
  const fs::path stale = make(fmt::format("zimo-tray-{}-a1b2c3", dead));
  const fs::path live = make(fmt::format("zimo-tray-{}-d4e5f6", ::getpid()));
  const fs::path locked = make(fmt::format("zimo-tray-{}-g7h8i9", dead));
  const fs::path legacy = make("zimo-tray-j1k2l3");
  const fs::path other = make(fmt::format("other-{}-x", dead));
  int lock = ::open(locked.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  // The lock is held by this open file, so a second open of ours cannot take it either.
  EXPECT_EQ(sweep_stale_tray_dirs(root.string()), 1u);
  ::close(lock);

  EXPECT_FALSE(fs::exists(stale));
  for (const fs::path& kept : {live, locked, legacy, other})
    EXPECT_TRUE(fs::exists(kept / "zimo-tray.png")) << kept;
  EXPECT_EQ(sweep_stale_tray_dirs(root.string()), 1u);  // the lock gone, its turn came
  EXPECT_EQ(sweep_stale_tray_dirs((root / "missing").string()), 0u);
  fs::remove_all(root);
}

}  // namespace
}  // namespace zimo::linux_shell
