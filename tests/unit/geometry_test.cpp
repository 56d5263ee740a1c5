/*
 * Tests window geometry. It checks monitor frames converted from pixels to logical points, the
 * window position, and the bounds and clamping of place. It also covers the click rectangles
 * set_hit keeps and the HitTester that switches click-through as the cursor moves over them. The
 * fake shell records every size, move and ignore call, and it can be set to fail, so each test
 * checks what changed and what was left alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/commands/geometry.h"
#include "fakes.h"

namespace zimo {
namespace {

using test::TestApp;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Screens, LogicalFramesIdsAndPrimary) {
  TestApp t;
  // Fields are name, frame, work area and scale, with frames in pixels. They come back in logical
  // points, divided by the scale: b's x is 2880 / 2 = 1440, and a's work y is 50 / 2 = 25.
  MonitorInfo a{"eDP-1", {0, 0, 2880, 1800}, {0, 50, 2880, 1750}, 2.0};
  MonitorInfo b{"HDMI-1", {2880, 0, 2880, 1800}, {2880, 0, 2880, 1800}, 2.0};
  // A scale below 0.5 is reported as 0.5, so c's x is -1000 / 0.5 = -2000. The NaN scale of d also
  // becomes 0.5, and an unnamed monitor gets "display-" followed by its index.
  MonitorInfo c{std::nullopt, {-1000, 0, 1000, 800}, {-1000, 0, 1000, 800}, 0.25};
  MonitorInfo d{std::nullopt, {0, 0, 100, 100}, {0, 0, 100, 100}, kNaN};
  t.shell.monitor_list = std::vector<MonitorInfo>{a, b, c, d};
  t.shell.primary = a;
  Json s = t.call("screens").value();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[1]["frame"], (Json{{"x", 1440.0}, {"y", 0.0}, {"w", 1440.0}, {"h", 900.0}}));
  EXPECT_EQ(s[1]["scale"], 2.0);
  EXPECT_EQ(s[1]["primary"], false);
  EXPECT_EQ(s[0]["primary"], true);
  EXPECT_EQ(s[0]["work"]["y"], 25.0);
  EXPECT_EQ(s[2]["id"], "display-2");
  EXPECT_EQ(s[2]["scale"], 0.5);
  EXPECT_EQ(s[2]["frame"]["x"], -2000.0);
  EXPECT_EQ(s[3]["scale"], 0.5);
  EXPECT_EQ(s[0].dump().substr(0, 9), "{\"frame\":");  // keys in ascending order

  t.shell.monitor_list.reset();
  // No monitor list gives an empty array. Without a known primary monitor, none is marked primary.
  EXPECT_EQ(t.call("screens").value(), Json::array());
  t.shell.monitor_list = std::vector<MonitorInfo>{a};
  t.shell.primary.reset();
  EXPECT_EQ(t.call("screens").value()[0]["primary"], false);
}

TEST(WinPos, LogicalOrOrigin) {
  TestApp t;
  t.shell.win_pos = PointI{300, 150};
  t.shell.win_scale = 2.0;
  // Pixels are divided by the scale: 300 / 2 = 150 and 150 / 2 = 75. With no position or scale the
  // answer is the origin.
  EXPECT_EQ(t.call("win_pos").value(), (Json{{"x", 150.0}, {"y", 75.0}}));
  t.shell.win_pos.reset();
  t.shell.win_scale.reset();
  EXPECT_EQ(t.call("win_pos").value(), (Json{{"x", 0.0}, {"y", 0.0}}));
}

TEST(Place, BoundsAndShellFailures) {
  struct Case {
    double x, y, w, h;
    bool ok;
  };
  // Width and height must lie between 20 and 4000, and every value must be finite. A negative x or
  // y is allowed.
  for (Case c : {Case{5, 6, 20, 4000, true}, Case{0, 0, 4000, 20, true},
                 Case{0, 0, 19.5, 100, false}, Case{0, 0, 100, 4000.5, false},
                 Case{kNaN, 0, 100, 100, false}, Case{0, kInf, 100, 100, false},
                 Case{0, 0, kInf, 100, false}, Case{-50, -50, 84, 128, true}}) {
    TestApp t;
    Reply r = t.call("place", Json{{"x", c.x}, {"y", c.y}, {"w", c.w}, {"h", c.h}});
    if (c.ok) {
      EXPECT_TRUE(r.has_value()) << c.w << "x" << c.h;
      EXPECT_EQ(t.shell.width, c.w);
      EXPECT_EQ(t.shell.x, c.x);
    } else {
      EXPECT_EQ(r.error(), "bad rect");
      // A refused rectangle leaves the fake shell's starting width of 100 and x of 0 in place.
      EXPECT_EQ(t.shell.width, 100);  // untouched
      EXPECT_EQ(t.shell.x, 0);
    }
  }
  TestApp t;
  t.shell.fail_size = "cannot size";
  EXPECT_EQ(t.call("place", Json{{"x", 9}, {"y", 9}, {"w", 84}, {"h", 128}}).error(),
            "cannot size");
  // The size is applied first, and a failed size stops the call before the window is moved.
  EXPECT_EQ(t.shell.x, 0);  // not moved after a failed size
  EXPECT_EQ(t.call("place", Json{{"x", 9}, {"w", 84}, {"h", 128}}).error(),
            "invalid args `y` for command `place`: command place missing required key y");
}

// Coordinates from the page never wrap through the window system's integers: the window keeps
// overlapping the screens (here two side by side, 2880 x 900 logical points in all).
TEST(Place, KeepsTheWindowOnTheScreens) {
  struct Case {
    double x, y, want_x, want_y;
  };
  MonitorInfo a{"eDP-1", {0, 0, 2880, 1800}, {0, 0, 2880, 1800}, 2.0};
  MonitorInfo b{"HDMI-1", {2880, 0, 2880, 1800}, {2880, 0, 2880, 1800}, 2.0};
  // Far-off values are clamped so 20 points of the window stay on the screens. The right and
  // bottom limits are 2880 - 20 and 900 - 20. The left is 20 - 84 = -64 for an 84-wide window, and
  // the top is 20 - 128 = -108.
  for (Case c : {Case{3e9, 3e9, 2880 - 20, 900 - 20}, Case{-3e9, -1e300, 20 - 84, 20 - 128},
                 Case{1500.5, 40, 1500.5, 40},
                 // hanging over an edge, as the page's frames may, is left alone
                 Case{2800, 800, 2800, 800}, Case{-50, -100, -50, -100}}) {
    TestApp t;
    t.shell.monitor_list = std::vector<MonitorInfo>{a, b};
    ASSERT_TRUE(t.call("place", Json{{"x", c.x}, {"y", c.y}, {"w", 84}, {"h", 128}}));
    EXPECT_EQ(t.shell.x, c.want_x) << c.x;
    EXPECT_EQ(t.shell.y, c.want_y) << c.y;
  }
  // Without a monitor list only the window system's own range holds.
  TestApp t;
  ASSERT_TRUE(t.call("place", Json{{"x", 3e9}, {"y", -3e9}, {"w", 84}, {"h", 128}}));
  // Without monitors, the limits are those of a 16-bit coordinate, 32767, keeping the same
  // 20-point overlap.
  EXPECT_EQ(t.shell.x, 32767 - 20);
  EXPECT_EQ(t.shell.y, -32767 - 128 + 20);
}

TEST(SetHit, KeepsUsableRectanglesUpTo64) {
  TestApp t;
  auto rects = [&] { return t.core().click_rects.with([](auto& v) { return v; }); };
  EXPECT_FALSE(rects().has_value());

  Json seventy = Json::array();
  for (int i = 0; i < 70; ++i)
    seventy.push_back({i, 0, 10, 10});
  // Of 70 usable rectangles only the first 64 are kept, so the last one kept starts at x = 63.
  ASSERT_TRUE(t.call("set_hit", {{"rects", seventy}}).has_value());
  ASSERT_EQ(rects()->size(), 64u);
  EXPECT_EQ((*rects())[63][0], 63);

  Json first_ten_empty = Json::array();
  for (int i = 0; i < 70; ++i)
    first_ten_empty.push_back({i, 0, i < 10 ? 0 : 10, 10});
  ASSERT_TRUE(t.call("set_hit", {{"rects", first_ten_empty}}).has_value());
  // Ten zero-width rectangles are dropped before the cap is applied: 70 - 10 = 60 are left, all of
  // them kept. Capping first would have left 54.
  EXPECT_EQ(rects()->size(), 60u);

  // A malformed argument fails the whole call and keeps the previous list.
  for (Json bad : {Json{{"rects", {{1, 2, 3}}}}, Json{{"rects", {{1, 2, 3, "4"}}}},
                   Json{{"rects", 5}}, Json::object()}) {
    EXPECT_FALSE(t.call("set_hit", bad).has_value()) << bad;
    EXPECT_EQ(rects()->size(), 60u);
  }
  // A negative width and a zero height are both unusable, which leaves a list that is set but
  // empty.
  ASSERT_TRUE(t.call("set_hit", {{"rects", {{0, 0, -1, 5}, {0, 0, 5, 0}}}}).has_value());
  EXPECT_TRUE(rects()->empty());
}

TEST(HitTest, InsideRuleAndSwitching) {
  std::vector<HitRect> r{{0, 0, 100, 140}};
  // Rectangles are half-open: x in [0, 100) and y in [0, 140), so the left and top edges hit and
  // the right and bottom edges miss. A NaN coordinate never hits.
  EXPECT_TRUE(point_hits(r, 0, 0));
  EXPECT_FALSE(point_hits(r, 100, 10));
  EXPECT_FALSE(point_hits(r, 10, 140));
  EXPECT_FALSE(point_hits(r, kNaN, 10));
  EXPECT_FALSE(point_hits({}, 0, 0));

  TestApp t;
  HitTester tester;
  t.shell.win_pos = PointI{200, 100};
  t.shell.win_scale = 2.0;
  // Cursor points become window points by subtracting the window position and dividing by the
  // scale: (0 - 200) / 2 = -100 and (0 - 100) / 2 = -50.
  t.shell.primary = MonitorInfo{"a", {0, 0, 1000, 1000}, {0, 0, 1000, 1000}, 2.0};
  t.shell.cursor = PointF{0, 0};
  tester.pass(*t.app);
  // With no rectangle list at all, the window stays clickable and no switch is made.
  EXPECT_EQ(t.shell.ignore_calls, 0);  // no rectangles yet: clickable, nothing to switch

  t.core().click_rects.with([](auto& v) { v = std::vector<HitRect>{{0, 0, 10, 10}}; });
  tester.pass(*t.app);  // cursor at window (-100, -50): outside
  EXPECT_TRUE(t.shell.ignoring);
  tester.pass(*t.app);
  // The shell is called only when the wanted state changes from the last successful switch.
  EXPECT_EQ(t.shell.ignore_calls, 1);  // unchanged target: no call

  t.shell.cursor = PointF{210, 110};  // window (5, 5)
  t.shell.fail_ignore = "nope";
  tester.pass(*t.app);
  tester.pass(*t.app);
  // A failed switch is not recorded, so each pass tries again: the 1 earlier call plus 2 failed
  // calls makes 3.
  EXPECT_EQ(t.shell.ignore_calls, 3);  // failed switch retried
  t.shell.fail_ignore.reset();
  tester.pass(*t.app);
  EXPECT_FALSE(t.shell.ignoring);

  // An unreadable cursor counts as over the window, so the window stays clickable.
  t.shell.cursor.reset();  // unreadable cursor: clickable
  t.core().click_rects.with([](auto& v) { v = std::vector<HitRect>{}; });
  tester.pass(*t.app);
  EXPECT_FALSE(t.shell.ignoring);
  t.shell.cursor = PointF{210, 110};
  // A list that is set but empty makes the whole window click-through.
  tester.pass(*t.app);  // empty list: click-through
  EXPECT_TRUE(t.shell.ignoring);
}

TEST(HitTest, AShapedWindowTakesTheRectanglesAndIsNotPolled) {
  TestApp t;
  HitTester tester;
  // A shell that can shape the window gets the usable rectangles as its shape, and the tester then
  // never switches click-through.
  t.shell.can_shape = true;
  t.shell.cursor = PointF{500, 500};  // outside every rectangle
  ASSERT_TRUE(t.call("set_hit", {{"rects", {{0, 0, 84, 64}, {1, 2, 0, 5}}}}).has_value());
  // The zero-width {1, 2, 0, 5} is dropped, so only the first rectangle reaches the shape.
  ASSERT_TRUE(t.shell.shape && *t.shell.shape);
  EXPECT_EQ(**t.shell.shape, (std::vector<HitRect>{{0, 0, 84, 64}}));
  tester.pass(*t.app);
  EXPECT_EQ(t.shell.ignore_calls, 0);

  // A malformed list changes neither the rectangles nor the shape.
  EXPECT_FALSE(t.call("set_hit", {{"rects", {{1, 2, 3}}}}).has_value());
  EXPECT_EQ(**t.shell.shape, (std::vector<HitRect>{{0, 0, 84, 64}}));
}

}  // namespace
}  // namespace zimo
