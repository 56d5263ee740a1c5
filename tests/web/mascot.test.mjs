import assert from "node:assert/strict";
import { mock, test } from "node:test";
import { install_document } from "./fake_dom.mjs";
import { page_modules } from "./support.mjs";

const { sprite, mascot, geometry } = await page_modules();

test("pose_for_mood follows the pose table", () => {
  // [mood, frame, asleep, face, legs, arms, dy]
  const cases = [
    ["hype", 0, true, "sleep", "stand", "down", 0],
    ["idle", 9, true, "sleep", "stand", "down", 0],
    ["idle", 10, true, "sleep", "stand", "down", 1],
    ["talk", 19, true, "sleep", "stand", "down", 1],
    ["idle", 20, true, "sleep", "stand", "down", 0],
    ["talk", 0, false, "neutral", "stand", "up", 0],
    ["talk", 1, false, "happy", "stand", "up", 0],
    ["talk", 2, false, "neutral", "stand", "down", 0],
    ["talk", 3, false, "happy", "stand", "down", 0],
    ["happy", 0, false, "happy", "stand", "up", -1],
    ["happy", 2, false, "happy", "stand", "up", 0],
    ["happy", 5, false, "happy", "stand", "up", -1],
    ["hype", 1, false, "hype", "walkA", "up", -4],
    ["hype", 2, false, "hype", "walkB", "up", 0],
    ["alert", 1, false, "hype", "stand", "left", -2],
    ["alert", 2, false, "hype", "stand", "left", 0],
    ["sad", 7, false, "sad", "stand", "down", 1],
    ["rekt", 8, false, "rekt", "stand", "down", 2],
    // The idle cycle: 16 stroll frames, then blinks every 37 frames and breathing every 12.
    ["idle", 0, false, "neutral", "walkB", "down", 0],
    ["idle", 15, false, "neutral", "walkA", "down", 0],
    ["idle", 111, false, "neutral", "walkA", "down", 0],
    ["idle", 16, false, "neutral", "stand", "down", 0],
    ["idle", 18, false, "neutral", "stand", "down", 1],
    ["idle", 37, false, "blink", "stand", "down", 0],
    ["idle", 38, false, "blink", "stand", "down", 0],
    ["idle", 39, false, "neutral", "stand", "down", 0],
    ["idle", 42, false, "neutral", "stand", "down", 1],
    ["idle", 74, false, "blink", "stand", "down", 0],
  ];
  for (const [mood, f, asleep, face, legs, arms, dy] of cases) {
    assert.deepEqual(sprite.pose_for_mood(mood, f, asleep), { face, legs, arms, dy }, `${mood} ${f} ${asleep}`);
  }
});

test("the sprite sheet is whole: 30 colours, 16-cell rows, every worn item drawn", () => {
  assert.equal(Object.keys(sprite.palette).length, 30);
  assert.equal(sprite.trunk.length, 24);
  const overlays = [
    ...Object.values(sprite.faces),
    ...Object.values(sprite.legs),
    ...Object.values(sprite.items),
  ];
  for (const rows of [sprite.trunk, ...overlays.map((o) => o.rows)]) {
    for (const row of rows) {
      assert.equal(row.length, 16, row);
      for (const key of row) assert.ok(key === "." || key in sprite.palette, `key ${key} in ${row}`);
    }
  }
  for (const face of Object.values(sprite.faces)) assert.equal(face.y, 9);
  const worn = Object.values(sprite.Wardrobe).flat();
  assert.equal(worn.length, 18);
  for (const [id] of worn) assert.ok(id in sprite.items, id);
});

test("an outfit draws only items of their own slot", () => {
  const bare = sprite.compose_sprite("neutral", "stand", "down", {});
  const cases = [
    [{ hat: "tee" }, false],
    [{ hat: "crown" }, false],
    [{ top: 42 }, false],
    [{ hat: "cap" }, true],
    [{ top: "tee" }, true],
    [{ eyes: "monocle", neck: "ice" }, true],
  ];
  for (const [outfit, changes] of cases) {
    const dressed = sprite.compose_sprite("neutral", "stand", "down", outfit);
    assert.equal(JSON.stringify(dressed) !== JSON.stringify(bare), changes, JSON.stringify(outfit));
  }
  // The hat is drawn last: where the cap and the stalk meet, the cap's colour wins.
  const capped = sprite.compose_sprite("neutral", "stand", "down", { hat: "cap" });
  assert.equal(bare[3][10], sprite.palette.b);
  assert.equal(capped[3][10], sprite.palette.k);
});

test("stored outfits and glows read back safely", () => {
  const outfits = [
    [{ hat: "cap", top: "tee" }, { hat: "cap", top: "tee" }],
    [{ hat: "cap", cape: "red", eyes: 3 }, { hat: "cap" }],
    [["cap"], {}],
    [null, {}],
    [undefined, {}],
    ["cap", {}],
  ];
  for (const [stored, want] of outfits) assert.deepEqual(mascot.read_outfit(stored), want);
  const glows = [
    ["always", "always", true],
    ["auto", "auto", true],
    ["off", "off", false],
    ["bright", "always", true],
    [null, "always", true],
  ];
  for (const [v, glow, on] of glows) {
    assert.equal(mascot.normalize_glow(v), glow);
    assert.equal(mascot.glow_on(glow), on);
  }
});

test("the stroll goes where there is room, toward the right when both sides have it", () => {
  const work = { x: 0, y: 25, w: 1440, h: 800 };
  const box = (x) => ({ x, y: 697, w: 84, h: 128 });
  const cases = [
    [box(600), 1],
    [box(1315.32), -1],
    [box(1340), -1],
    [box(1356), -1],
    [box(0), 1],
    [box(10), 1],
  ];
  for (const [b, want] of cases) assert.equal(geometry.stroll_direction_for(b, work, 24), want, `x ${b.x}`);
  const narrow = { x: 0, y: 0, w: 100, h: 800 };
  assert.equal(geometry.stroll_direction_for({ x: 8, y: 0, w: 84, h: 128 }, narrow, 24), 0);
});

test("facing follows the walk, then the popup, then the middle of the screen", () => {
  const work = { x: 0, y: 25, w: 1440, h: 800 };
  const box = { x: 1315.32, y: 697, w: 84, h: 128 };
  const centred = { x: 678, y: 697, w: 84, h: 128 };
  const popup = (side, x) => ({ side, rect: { x, y: 211, w: 340, h: 480 }, tail: 20 });
  const cases = [
    [1, null, box, "left", "right"],
    [-1, popup("right", 1400), box, "right", "left"],
    [0, popup("left", 900), centred, "right", "left"],
    [0, popup("right", 800), box, "left", "right"],
    // Above the mascot and well to its left: face the panel.
    [0, popup("above", 1100), box, "right", "left"],
    // Above and centred on the mascot: fall back to the middle of the screen.
    [0, popup("above", 1187.32), box, "right", "left"],
    [0, null, box, "right", "left"],
    [0, null, { ...box, x: 10 }, "left", "right"],
    [0, null, centred, "left", "left"],
    [0, null, centred, "right", "right"],
  ];
  for (const [walk, placement, b, current, want] of cases) {
    assert.equal(mascot.facing_candidate(walk, placement, b, work, current), want, JSON.stringify([walk, placement?.side, b.x, current]));
  }
});

test("each draw is timed as zimo:draw and leaves no performance entry behind", async () => {
  install_document().documentElement = { dataset: {} };
  mock.timers.enable({ apis: ["setTimeout"] });
  const seen = [];
  const observer = new PerformanceObserver((list) => seen.push(...list.getEntries().map((e) => e.name)));
  observer.observe({ entryTypes: ["mark", "measure"] });
  let clears = 0;
  const painter = { fillStyle: "", clearRect: () => (clears += 1), fillRect() {} };
  const canvas = { getContext: () => painter, style: {} };
  try {
    mascot.start_mascot(canvas);
    // Ticks that change nothing draw nothing; an outfit change draws once more.
    mascot.mascot_tick();
    mascot.set_outfit({ hat: "cap" });
    mascot.mascot_tick();
    await new Promise((ok) => setImmediate(ok));
    assert.equal(clears, 2);
    assert.deepEqual(
      seen.filter((n) => n === mascot.DRAW_MEASURE),
      [mascot.DRAW_MEASURE, mascot.DRAW_MEASURE],
    );
    assert.deepEqual(performance.getEntriesByType("mark"), []);
    assert.deepEqual(performance.getEntriesByType("measure"), []);
  } finally {
    observer.disconnect();
    mock.timers.reset();
  }
});
