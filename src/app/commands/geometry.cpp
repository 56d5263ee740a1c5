/*
 * Turns the shell's monitor and window geometry from pixels into the logical points the page uses,
 * keeps a placed window partly on the screens, and runs the click-through test. `set_hit` checks
 * the page's hit rectangles, hands them to the window server and stores them in `click_rects`.
 * `HitTester::pass` reads a copy of `click_rects` and switches the window between clickable and
 * click-through only while the window server is not clipping input itself.
 */
#include "app/commands/geometry.h"

#include <fmt/format.h>

#include <cmath>

namespace zimo {

namespace {

// A number that is not finite crosses to the page as null.
Json finite_or_null(double v) {
  return std::isfinite(v) ? Json(v) : Json(nullptr);
}

// Each pixel field is divided by the monitor's scale; for example a frame at x 2880 on a scale-2
// monitor reaches the page as 1440.
Json logical_rect(const PixelRect& r, double scale) {
  return Json{{"x", finite_or_null(r.x / scale)},
              {"y", finite_or_null(r.y / scale)},
              {"w", finite_or_null(r.w / scale)},
              {"h", finite_or_null(r.h / scale)}};
}

// A reported scale of zero or below would divide to infinity or flip signs, so 0.5 is the floor; a
// 1000-pixel side then reads as 2000 points.
double monitor_scale(const MonitorInfo& m) {
  return std::fmax(m.scale, 0.5);  // fmax also turns NaN into 0.5
}

}  // namespace

PointF clamp_to_screens(double x, double y, double w, double h,
                        const std::optional<std::vector<MonitorInfo>>& monitors) {
  // Window systems keep positions in 16 bits or in int; a value past them wraps around.
  constexpr double kLimit = 32767;
  // With no monitor list, or an empty one, the bounding box is the whole range window systems
  // take.
  double left = -kLimit, top = -kLimit, right = kLimit, bottom = kLimit;
  if (monitors && !monitors->empty()) {
    // The box starts inverted so that the first monitor's edges replace these through fmin and
    // fmax.
    left = top = kLimit;
    right = bottom = -kLimit;
    for (const MonitorInfo& m : *monitors) {
      const double s = monitor_scale(m);
      left = std::fmin(left, m.frame.x / s);
      top = std::fmin(top, m.frame.y / s);
      // Width and height are added in double, so the right and bottom edges are taken in floating
      // point.
      right = std::fmax(right, (m.frame.x + static_cast<double>(m.frame.w)) / s);
      bottom = std::fmax(bottom, (m.frame.y + static_cast<double>(m.frame.h)) / s);
    }
  }
  // The page's frames may hang over an edge (a popup's margin beside a mascot at the edge), so
  // only a window that would leave the screens altogether is brought back, to overlap them by
  // the smallest window's side.
  constexpr double kOverlap = 20;
  auto clamp = [](double v, double lo, double hi) { return std::fmin(std::fmax(v, lo), hi); };
  // Example: screens from 0 to 1440 and a 300-wide window give x between -280 and 1420, so x =
  // -500 becomes -280 and 20 points stay on screen. The fmax keeps the upper bound at or past
  // `left` when the box is narrower than 20 points.
  return PointF{clamp(x, left - w + kOverlap, std::fmax(left, right - kOverlap)),
                clamp(y, top - h + kOverlap, std::fmax(top, bottom - kOverlap))};
}

// The result is an empty array when the shell cannot list monitors. A monitor with no name gets an
// id from its index, such as "display-1".
Json screens_json(WindowShell& shell) {
  std::optional<MonitorInfo> primary = shell.primary_monitor();
  Json out = Json::array();
  std::optional<std::vector<MonitorInfo>> monitors = shell.monitors();
  if (!monitors)
    return out;
  for (std::size_t i = 0; i < monitors->size(); ++i) {
    const MonitorInfo& m = (*monitors)[i];
    double scale = monitor_scale(m);
    // The primary monitor is matched by the origin of its frame alone.
    bool is_primary = primary && primary->frame.x == m.frame.x && primary->frame.y == m.frame.y;
    out.push_back(Json{{"frame", logical_rect(m.frame, scale)},
                       {"id", m.name ? *m.name : fmt::format("display-{}", i)},
                       {"primary", is_primary},
                       {"scale", finite_or_null(scale)},
                       {"work", logical_rect(m.work, scale)}});
  }
  return out;
}

// The first pass rejects the whole argument if any element is malformed, even one past the 64th.
// The second pass drops rectangles with a non-finite value or a width or height of zero or less;
// [[0,0,10,10],[5,5,0,3]] keeps only the first.
Result<std::vector<HitRect>> read_hit_rects(const Args& args) {
  ZIMO_TRY(rects, args.value("rects"));
  if (!rects.is_array()) {
    return std::unexpected(args.invalid(
        "rects", fmt::format("invalid type: {}, expected a sequence", rects.type_name())));
  }
  for (const Json& r : rects) {
    bool four_numbers = r.is_array() && r.size() == 4;
    for (std::size_t i = 0; four_numbers && i < 4; ++i)
      four_numbers = r[i].is_number();
    if (!four_numbers) {
      return std::unexpected(args.invalid("rects", "expected an array of four numbers"));
    }
  }
  std::vector<HitRect> kept;
  for (const Json& r : rects) {
    // The cap counts kept rectangles, so dropped ones use up no slot.
    if (kept.size() == kMaxHitRects)
      break;
    HitRect h{r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
    bool finite =
        std::isfinite(h[0]) && std::isfinite(h[1]) && std::isfinite(h[2]) && std::isfinite(h[3]);
    if (finite && h[2] > 0 && h[3] > 0)
      kept.push_back(h);
  }
  return kept;
}

// For example, [0,0,10,10] contains (0,0) but not (10,5).
bool point_hits(const std::vector<HitRect>& rects, double px, double py) {
  for (const HitRect& r : rects) {
    // Written so that a NaN on either side makes the comparison fail.
    if (r[0] <= px && r[1] <= py && px < r[0] + r[2] && py < r[1] + r[3])
      return true;
  }
  return false;
}

// Does nothing when the window server clips input, because it already applies the rectangles. With
// no rectangles stored, or with an unknown cursor or window position, the window is made
// clickable.
void HitTester::pass(App& app) {
  WindowShell& shell = app.shell();
  if (!shell.main_window_exists() || shell.input_shaped())
    return;
  auto rects = app.core->click_rects.with([](auto& v) { return v; });
  bool target = false;  // clickable
  if (rects) {
    double ms = shell.primary_scale().value_or(1.0);
    double ws = shell.window_scale().value_or(1.0);
    std::optional<PointF> cursor = shell.cursor_position();
    std::optional<PointI> win = shell.window_position();
    if (cursor && win) {
      // The cursor is scaled by the primary monitor and the window by its own scale. Example:
      // cursor at 1000 px with ms 2 gives 500, window at 800 px with ws 2 gives 400, so px is 100.
      double px = cursor->x / ms - win->x / ws;
      double py = cursor->y / ms - win->y / ws;
      target = !point_hits(*rects, px, py);
    }
  }
  if (target == click_through)
    return;
  // The state is recorded only when the switch succeeds, so a failed switch is tried again on the
  // next pass.
  if (shell.set_ignore_cursor_events(target))
    click_through = target;
}

void register_geometry_commands(CommandTable& table) {
  table.add("screens", RunsOn::Main,
            [](App& app, const Call&) -> Reply { return screens_json(app.shell()); });

  table.add("win_pos", RunsOn::Main, [](App& app, const Call&) -> Reply {
    double s = app.shell().window_scale().value_or(1.0);
    // An unknown position is reported as 0,0.
    PointI p = app.shell().window_position().value_or(PointI{});
    return Json{{"x", p.x / s}, {"y", p.y / s}};
  });

  table.add("place", RunsOn::Main, [](App& app, const Call& call) -> Reply {
    ZIMO_TRY(x, call.args.number("x"));
    ZIMO_TRY(y, call.args.number("y"));
    ZIMO_TRY(w, call.args.number("w"));
    ZIMO_TRY(h, call.args.number("h"));
    // Width and height must each lie between 20 and 4000 points.
    bool ok = std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) &&
              w >= 20 && w <= 4000 && h >= 20 && h <= 4000;
    if (!ok)
      return std::unexpected(std::string("bad rect"));
    // A failed resize returns before the window is moved.
    if (auto r = app.shell().set_window_size(w, h); !r)
      return std::unexpected(r.error());
    PointF at = clamp_to_screens(x, y, w, h, app.shell().monitors());
    if (auto r = app.shell().set_window_position(at.x, at.y); !r)
      return std::unexpected(r.error());
    return nullptr;
  });

  table.add("set_hit", RunsOn::Main, [](App& app, const Call& call) -> Reply {
    ZIMO_TRY(kept, read_hit_rects(call.args));
    // The window server clips the input from now on; where it cannot, the polling test reads
    // the same rectangles.
    (void)app.shell().set_input_shape(kept);
    // This comes after `set_input_shape` has read `kept`, because the move empties it.
    app.core->click_rects.with([&](auto& v) { v = std::move(kept); });
    return nullptr;
  });
}

}  // namespace zimo
