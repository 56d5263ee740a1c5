#include <gtest/gtest.h>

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
