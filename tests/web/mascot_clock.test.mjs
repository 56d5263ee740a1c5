// The mascot's tick skips the frames that would draw nothing new; what the canvas shows at every
// frame of the 180 ms grid must still be what a tick on every frame would show. A file of its own:
// the clock starts once per page, and here it starts under mocked timers.
import assert from "node:assert/strict";
import { mock, test } from "node:test";
import { install_document } from "./fake_dom.mjs";
import { page_modules } from "./support.mjs";

const { sprite, mascot } = await page_modules();

// Records the fills since the last clear: the picture the canvas holds.
function recorder() {
  const p = { fillStyle: "", fills: [], clears: 0 };
  p.clearRect = () => {
    p.fills = [];
    p.clears += 1;
  };
  p.fillRect = (x, y, w, h) => p.fills.push(`${p.fillStyle}@${x},${y},${w},${h}`);
  return p;
}

test("the canvas shows each frame's pose and height on the grid, with fewer ticks", () => {
  install_document().documentElement = { dataset: {} };
  mock.timers.enable({ apis: ["setTimeout", "Date"], now: 1_000_000 });
  try {
    const painter = recorder();
    const canvas = { getContext: () => painter, style: { transform: "" }, width: 80, height: 120 };
    const t0 = Date.now();
    mascot.start_mascot(canvas);

    // A happy mood set 70 ms after frame 50 shows from frame 51; it ends at 10,070 ms, so frame 56
    // (10,080 ms) is the first tick past its end: that one still draws it and turns it idle.
    const MOOD_AT = 50 * 180 + 70;
    const MOOD_MS = 1000;
    const mood_of = (f) => (f >= 51 && f <= 56 ? "happy" : "idle");
    let timers = 0;
    const set_timeout = globalThis.setTimeout;
    globalThis.setTimeout = (...args) => {
      timers += 1;
      return set_timeout(...args);
    };

    const FRAMES = 260;
    for (let f = 0; f < FRAMES; f++) {
      const now = Date.now() - t0;
      if (now < MOOD_AT && f * 180 > MOOD_AT) {
        mock.timers.tick(MOOD_AT - now);
        mascot.set_mood("happy", MOOD_MS);
      }
      mock.timers.tick(f * 180 + 1 - (Date.now() - t0));
      const mood = mood_of(f);
      const pose = sprite.pose_for_mood(mood, f, false);
      if (mood === "idle") pose.legs = "stand";
      const want = recorder();
      mascot.draw_sprite(want, 5, pose.face, pose.legs, pose.arms, {}, false);
      assert.deepEqual(painter.fills, want.fills, `frame ${f} (${mood}, ${pose.face})`);
      assert.equal(canvas.style.transform, pose.dy ? `translateY(${pose.dy}px)` : "", `frame ${f}`);
    }
    globalThis.setTimeout = set_timeout;
    // Idle, the picture changes about once a second; the frames between were never ticked.
    assert.ok(timers < FRAMES / 2, `${timers} ticks in ${FRAMES} frames`);
  } finally {
    mock.timers.reset();
  }
});
