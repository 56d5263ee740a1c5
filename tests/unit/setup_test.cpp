#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/menu_actions.h"
#include "core/setup.h"
#include "core/tray_menu.h"
#include "fakes.h"

namespace zimo {
namespace {

namespace fs = std::filesystem;
using test::TestApp;

// A test application whose setup hooks record the order they ran in, with what the state was
// at that moment.
struct SetupApp : TestApp {
  SetupApp() {
    std::string tmpl = (fs::temp_directory_path() / "zimo-setup-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
      throw std::runtime_error("mkdtemp");
    dir = tmpl;
    app->config_dir = dir;
    hooks.make_accessory = [this] { steps.push_back(note("accessory")); };
    hooks.start_alert_stream = [this](App&) { steps.push_back(note("stream")); };
    hooks.start_lock_watcher = [this](App&) { steps.push_back(note("watcher")); };
    hooks.start_hit_test = [this](App&) { steps.push_back(note("hit test")); };
  }
  ~SetupApp() {
    runtime.wait_idle();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // The step's name, with "+prefs" once prefs.json is loaded and "+tray" once the tray exists.
  std::string note(std::string step) {
    if (core().prefs.with([](Prefs& p) { return p.clipboard; }))
      step += " +prefs";
    if (menus.tray)
      step += " +tray";
    return step;
  }
  void token_in_memory() {
    core().vault_state.with([](LockState& s) {
      s.vault = VaultFile{};
      s.token = SecretString(std::string("dt_token"));
    });
  }

  fs::path dir;
  SetupHooks hooks;
  std::vector<std::string> steps;
};

TEST(Setup, RunsInOrderAndBuildsTheTray) {
  for (bool token : {true, false}) {
    SCOPED_TRACE(token ? "token in memory" : "no token");
    SetupApp t;
    std::ofstream(t.dir / "prefs.json") << R"({"clipboard":true,"calls":false})";
    if (token)
      t.token_in_memory();

    ASSERT_TRUE(setup_app(*t.app, t.hooks).has_value());
    std::vector<std::string> expected = {"accessory"};
    if (token)
      expected.push_back("stream +prefs +tray");
    expected.insert(expected.end(), {"watcher +prefs +tray", "hit test +prefs +tray"});
    EXPECT_EQ(t.steps, expected);

    ASSERT_TRUE(t.menus.tray);
    EXPECT_EQ(t.menus.tray->id, "zimo");
    EXPECT_EQ(t.menus.tray->tooltip, "Zimo");
    EXPECT_EQ(t.menus.tray->menu, tray_menu_model());
    EXPECT_EQ(t.menus.tray_builds, 1);
  }
}

TEST(Setup, TrayItemsFollowTheStateAndTrayEventsReachTheirHandler) {
  SetupApp t;
  ASSERT_TRUE(setup_app(*t.app, t.hooks).has_value());
  t.runtime.wait_idle();  // window shown by show_main_later
  auto& toggle = *t.menus.tray_items[0];
  auto& pause = *t.menus.tray_items[1];

  t.menus.tray_handler("pause");
  EXPECT_TRUE(t.core().paused.load());
  EXPECT_EQ(pause.texts, (std::vector<std::string>{"Resume"}));
  EXPECT_EQ(t.shell.events_named("paused"), (std::vector<Json>{true}));

  t.menus.tray_handler("toggle");
  EXPECT_FALSE(t.shell.visible.load());
  t.menus.tray_handler("toggle");
  EXPECT_TRUE(t.shell.visible.load());
  EXPECT_EQ(toggle.texts, (std::vector<std::string>{"Show Zimo", "Hide Zimo"}));

  // Quick menu ids are not the tray's.
  t.menus.tray_handler("qm_hide");
  EXPECT_TRUE(t.shell.visible.load());
  t.menus.tray_handler("quit");
  EXPECT_EQ(t.shell.exit_status, 0);
}

TEST(Setup, ATrayThatCannotBeBuiltFailsSetupBeforeAnythingStarts) {
  SetupApp t;
  t.token_in_memory();
  t.menus.fail_tray = "no menu item";
  auto result = setup_app(*t.app, t.hooks);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "no menu item");
  EXPECT_EQ(t.steps, (std::vector<std::string>{"accessory"}));
  EXPECT_FALSE(t.app->tray_items);
  t.runtime.wait_idle();
  EXPECT_TRUE(t.clock.sleeps().empty());
}

TEST(Setup, AThreadThatCannotStartFailsSetup) {
  SetupApp t;
  t.hooks.start_hit_test = [](App&) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  auto result = setup_app(*t.app, t.hooks);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("unable to start the hit test thread: "))
      << result.error();
  EXPECT_EQ(t.steps, (std::vector<std::string>{"accessory", "watcher +tray"}));
}

TEST(ShowMainLater, ShowsTheHiddenWindowAfterFourSecondsWithoutTouchingTheToggle) {
  SetupApp t;
  ASSERT_TRUE(setup_app(*t.app, t.hooks).has_value());
  t.runtime.wait_idle();
  EXPECT_EQ(t.clock.sleeps(), (std::vector<std::uint64_t>{4000}));
  EXPECT_TRUE(t.shell.visible.load());
  EXPECT_TRUE(t.menus.tray_items[0]->texts.empty());

  // No window: nothing is shown and nothing fails.
  t.shell.visible = false;
  t.shell.window_exists = false;
  show_main_later(t.shell, t.clock);
  EXPECT_FALSE(t.shell.visible.load());
}

}  // namespace
}  // namespace zimo
