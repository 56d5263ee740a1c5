#pragma once
// The native side of the mascot window's geometry: monitors and window position for the page,
// the page's frame and hit rectangles applied, and the click-through test.

#include <optional>
#include <vector>

#include "app/app.h"
#include "app/dispatcher.h"
#include "base/json.h"

namespace zimo {

inline constexpr std::size_t kMaxHitRects = 64;

// `ScreenInfo` of every monitor, in the shell's order.
Json screens_json(WindowShell& shell);

// Keeps the usable rectangles of a `set_hit` argument, in order, at most 64. Fails with the
// invalid-args text when the argument is not an array of four-number arrays.
Result<std::vector<HitRect>> read_hit_rects(const Args& args);

// The window's top-left corner kept where a w by h window still overlaps the screens (their
// frames' bounding box, in logical points) by at least 20 points each way; with no monitor
// known, inside the range window systems take.
PointF clamp_to_screens(double x, double y, double w, double h,
                        const std::optional<std::vector<MonitorInfo>>& monitors);

// Whether a point in the window's logical coordinates falls inside one of the rectangles
// (left and top edges inside, right and bottom outside).
bool point_hits(const std::vector<HitRect>& rects, double px, double py);

// The state of one click-through test: whether the window currently ignores the mouse.
struct HitTester {
  bool click_through = false;
  // One pass: decides clickable or click-through from the rectangles and the cursor, and
  // switches the window only when that differs from the current state. Main thread.
  void pass(App& app);
};

void register_geometry_commands(CommandTable& table);

}  // namespace zimo
