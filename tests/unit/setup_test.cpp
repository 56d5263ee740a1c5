/*
 * Tests that setup_app starts its work in a fixed order, builds the tray once, routes tray events
 * to their handler, and stops on failures, plus the delayed reveal in show_main_later. SetupApp
 * gives each test a fresh temporary config directory and hooks the task runner and the shell into
 * one recorder. Each step they start is logged with whether prefs had loaded and whether the tray
 * existed at that moment. Each test calls setup_app once and then checks the recorded steps, the
 * tray model, the shell's timers and its visibility.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/menus/menu_actions.h"
#include "app/menus/tray_menu.h"
#include "app/setup.h"
#include "fakes.h"

namespace zimo {
namespace {

namespace fs = std::filesystem;
using test::TestApp;

// A test application whose background tasks and shell record the order they ran in, with what the
// state was at that moment.
struct SetupApp : TestApp {
  // mkdtemp replaces the trailing XXXXXX in place, so the buffer must be writable and the created
  // path is read back from tmpl; a null return means no directory was made, and the fixture throws
  // rather than run with no config directory.
  SetupApp() {
    std::string tmpl = (fs::temp_directory_path() / "zimo-setup-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
      throw std::runtime_error("mkdtemp");
    dir = tmpl;
    app->config_dir = dir;
    app->tasks = tasks;
    // The click-through test is the one timer setup starts.
    auto record = [this](std::string what) {
      // The shell reports its only timer as "timer", and the recorder renames it so the expected
      // lists name it as the click-through hit test.
      static constexpr std::string_view kTimer = "timer";
      steps.push_back(note(std::string_view(what) == kTimer ? std::string("hit test") : what));
    };
    tasks.observe = record;
    shell.observe = record;
  }
  // Background work is drained first, then the temporary directory is removed; the error_code
  // overload keeps a failed removal from throwing in a destructor.
  ~SetupApp() {
    runtime.wait_idle();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // The step's name, with "+prefs" once prefs.json is loaded and "+tray" once the tray exists.
  std::string note(std::string step) {
    // The clipboard flag is true only once the prefs.json written by a test has loaded, so it
    // serves as the marker; a test that wrote clipboard false, or none, would read as not loaded.
    if (core().prefs.with([](Prefs& p) { return p.clipboard; }))
      step += " +prefs";
    if (menus.tray)
      step += " +tray";
    return step;
  }
  // An empty vault with a token in memory is the state in which setup also starts the stream step.
  void token_in_memory() {
    core().vault_state.with([](LockState& s) {
      s.vault = VaultFile{};
      s.token = SecretString(std::string("dt_token"));
    });
  }

  fs::path dir;
  test::RecordingTasks tasks;
  std::vector<std::string> steps;
};

TEST(Setup, RunsInOrderAndBuildsTheTray) {
  // With a token, the stream starts right after the accessory step; without one, setup goes
  // straight to the watcher. In both runs every step after the accessory step already sees prefs
  // and tray, so both are ready before any task starts.
  for (bool token : {true, false}) {
    SCOPED_TRACE(token ? "token in memory" : "no token");
    SetupApp t;
    // Written before setup_app so the load shows up in the step notes.
    std::ofstream(t.dir / "prefs.json") << R"({"clipboard":true,"calls":false})";
    if (token)
      t.token_in_memory();

    ASSERT_TRUE(setup_app(*t.app).has_value());
    std::vector<std::string> expected = {"accessory"};
    if (token)
      expected.push_back("stream +prefs +tray");
    expected.insert(expected.end(), {"watcher +prefs +tray", "hit test +prefs +tray"});
    EXPECT_EQ(t.steps, expected);

    ASSERT_TRUE(t.menus.tray);
    EXPECT_EQ(t.menus.tray->id, "zimo");
    EXPECT_EQ(t.menus.tray->tooltip, "Zimo");
    EXPECT_EQ(t.menus.tray->menu, tray_menu_model());
    // The tray is built exactly once per setup, in both token cases.
    EXPECT_EQ(t.menus.tray_builds, 1);
  }
}

TEST(Setup, TheClickThroughPollEndsOnceTheWindowIsShaped) {
  SetupApp t;
  t.shell.can_shape = true;
  ASSERT_TRUE(setup_app(*t.app).has_value());
  ASSERT_EQ(t.shell.timers.size(), 1u);
  // The timer callback returns true to be called again and false to stop.
  auto& poll = t.shell.timers[0].second;
  EXPECT_TRUE(poll());  // no rectangles yet: the shell has nothing to shape
  // Once set_hit supplies a rectangle the shell can shape the window, so the next poll returns
  // false and the timer ends.
  ASSERT_TRUE(t.call("set_hit", {{"rects", {{0, 0, 84, 128}}}}).has_value());
  EXPECT_FALSE(poll());
}

TEST(Setup, TrayItemsFollowTheStateAndTrayEventsReachTheirHandler) {
  SetupApp t;
  ASSERT_TRUE(setup_app(*t.app).has_value());
  t.runtime.wait_idle();  // window shown by show_main_later
  // Item 0 is the show/hide toggle and item 1 is pause, in the order of the tray menu model.
  auto& toggle = *t.menus.tray_items[0];
  auto& pause = *t.menus.tray_items[1];

  t.menus.tray_handler("pause");
  EXPECT_TRUE(t.core().paused.load());
  // texts records each text the item was set to, in order, so one entry means pause changed its
  // label once.
  EXPECT_EQ(pause.texts, (std::vector<std::string>{"Resume"}));
  EXPECT_EQ(t.shell.events_named("paused"), (std::vector<Json>{true}));

  t.menus.tray_handler("toggle");
  EXPECT_FALSE(t.shell.visible.load());
  t.menus.tray_handler("toggle");
  EXPECT_TRUE(t.shell.visible.load());
  // The first toggle hid the window and set "Show Zimo"; the second showed it and set "Hide Zimo".
  EXPECT_EQ(toggle.texts, (std::vector<std::string>{"Show Zimo", "Hide Zimo"}));

  // Quick menu ids are not the tray's.
  t.menus.tray_handler("qm_hide");
  EXPECT_TRUE(t.shell.visible.load());
  t.menus.tray_handler("quit");
  // "quit" ends the shell with exit status 0.
  EXPECT_EQ(t.shell.exit_status, 0);
}

// The tray is built before any task, so its failure returns the error with only the accessory step
// done: no stream despite the token, no tray items, no sleep.
TEST(Setup, ATrayThatCannotBeBuiltFailsSetupBeforeAnythingStarts) {
  SetupApp t;
  t.token_in_memory();
  t.menus.fail_tray = "no menu item";
  auto result = setup_app(*t.app);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "no menu item");
  EXPECT_EQ(t.steps, (std::vector<std::string>{"accessory"}));
  EXPECT_FALSE(t.app->tray_items);
  t.runtime.wait_idle();
  // An empty sleep log means show_main_later's delay never ran.
  EXPECT_TRUE(t.clock.sleeps().empty());
}

TEST(Setup, AThreadThatCannotStartFailsSetup) {
  SetupApp t;
  // The watcher's start error is returned unchanged; the step list shows the watcher was attempted
  // and the hit-test timer never started.
  t.tasks.fail_watcher = "unable to start the lock watcher: Resource temporarily unavailable";
  auto result = setup_app(*t.app);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), *t.tasks.fail_watcher);
  EXPECT_EQ(t.steps, (std::vector<std::string>{"accessory", "watcher +tray"}));
}

TEST(ShowMainLater, ShowsTheHiddenWindowAfterFourSecondsWithoutTouchingTheToggle) {
  SetupApp t;
  ASSERT_TRUE(setup_app(*t.app).has_value());
  t.runtime.wait_idle();
  // One 4000 ms sleep, then the window is shown.
  EXPECT_EQ(t.clock.sleeps(), (std::vector<std::uint64_t>{4000}));
  EXPECT_TRUE(t.shell.visible.load());
  // Showing through show_main_later leaves the toggle's text untouched.
  EXPECT_TRUE(t.menus.tray_items[0]->texts.empty());

  // No window: nothing is shown and nothing fails.
  t.shell.visible = false;
  t.shell.window_exists = false;
  // Called directly with no window: it neither shows anything nor throws.
  show_main_later(t.shell, t.clock);
  EXPECT_FALSE(t.shell.visible.load());
}

}  // namespace
}  // namespace zimo
