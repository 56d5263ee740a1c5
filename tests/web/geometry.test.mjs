import assert from "node:assert/strict";
import { test } from "node:test";
import { near, page_modules } from "./support.mjs";

const { geometry: g } = await page_modules();

const MAIN = {
  id: "display-0",
  primary: true,
  scale: 1,
  frame: { x: 0, y: 0, w: 1440, h: 900 },
  work: { x: 0, y: 25, w: 1440, h: 800 },
};
const SIDE = {
  id: "display-1",
  primary: false,
  scale: 2,
  frame: { x: 1440, y: 0, w: 1280, h: 800 },
  work: { x: 1440, y: 0, w: 1280, h: 800 },
};
const box_at = (x, y) => ({ x, y, w: 84, h: 128 });

test("first start: the default spot, snapped, and the window around the box", () => {
  const start = g.restore_spot([MAIN], {}, null);
  assert.ok(near(start.x, 1315.32, 1e-6) && start.y === 697, JSON.stringify(start));
  const { rect, screen } = g.settle_mascot(start, [MAIN]);
  assert.equal(screen.id, "display-0");
  assert.ok(near(rect.x, 1315.32, 1e-6), "40.68 from the right edge is too far to snap");
  assert.equal(rect.y, 697);
  assert.deepEqual(g.frame_for(rect, null), { x: 1315, y: 697, w: 84, h: 128 });
});

test("opening the panel above the mascot at the bottom right of the screen", () => {
  const box = box_at(1315.32, 697);
  const work = MAIN.work;
  const p = g.place_popup(box, g.PANEL_SIZE, work, g.panel_sides(box, work), g.PANEL_GAP);
  assert.equal(p.side, "above");
  assert.deepEqual(p.rect, { x: 1100, y: 211, w: 340, h: 480 });
  assert.ok(near(p.tail, 257.32, 1e-6), `tail ${p.tail}`);
  assert.deepEqual(g.frame_for(box, p.rect), { x: 1092, y: 203, w: 356, h: 622 });
});

test("a work area too low for the panel puts it beside the mascot, whole, or shrinks it", () => {
  const low = { x: 0, y: 0, w: 1440, h: 500 };
  const box = box_at(600, 200);
  const p = g.place_popup(box, g.PANEL_SIZE, low, g.panel_sides(box, low), g.PANEL_GAP);
  assert.equal(p.side, "right", "more room right than left");
  assert.deepEqual(p.rect, { x: 690, y: 20, w: 340, h: 480 }, "its top 28 above the mascot's centre, clamped");
  const mirrored = box_at(760, 200);
  assert.equal(g.place_popup(mirrored, g.PANEL_SIZE, low, g.panel_sides(mirrored, low), 6).side, "left");
  // Nothing fits whole; only above fits 300 x 300, so the panel shrinks to its room there.
  const narrow = { x: 0, y: 0, w: 420, h: 700 };
  const mid = box_at(168, 330);
  const q = g.place_popup(mid, g.PANEL_SIZE, narrow, g.panel_sides(mid, narrow), g.PANEL_GAP);
  assert.equal(q.side, "above");
  assert.deepEqual(q.rect, { x: 40, y: 0, w: 340, h: 324 });
});

test("the bubble prefers the side with more room, right on a tie, above the anchor", () => {
  const work = MAIN.work;
  const size = { w: 200, h: 60, minW: 160, minH: 48 };
  const cases = [
    [box_at(1315.32, 697), "left"],
    [box_at(20, 697), "right"],
    [box_at(678, 400), "right"],
  ];
  for (const [box, side] of cases) {
    const p = g.place_popup(box, size, work, g.bubble_sides(box, work), g.BUBBLE_GAP, box.y + g.BUBBLE_ANCHOR);
    assert.equal(p.side, side, `box at ${box.x}`);
    assert.equal(p.rect.y, box.y + 34 - 28);
  }
  const short = { w: 160, h: 48, minW: 160, minH: 48 };
  const b = box_at(678, 400);
  const p = g.place_popup(b, short, work, g.bubble_sides(b, work), g.BUBBLE_GAP, b.y + 34);
  assert.equal(p.rect.y, b.y + 34 - 24, "a bubble under 56 px rises by half its height");
});

test("the box snaps within 18 px of an edge and not beyond", () => {
  const cases = [
    // [x, y, want x, want y]
    [10, 300, 0, 300],
    [18, 300, 0, 300],
    [19, 300, 19, 300],
    [1440 - 84 - 10, 300, 1356, 300],
    [1440 - 84 - 19, 300, 1337, 300],
    [500, 25 + 10, 500, 25],
    [500, 825 - 128 - 17, 500, 697],
    [500, 825 - 128 - 19, 500, 678],
    [-300, 2000, 0, 697],
  ];
  for (const [x, y, wx, wy] of cases) {
    const { rect } = g.settle_mascot(box_at(x, y), [MAIN]);
    assert.deepEqual([rect.x, rect.y], [wx, wy], `dropped at ${x},${y}`);
  }
});

test("screen_for: the most overlap wins, else the nearest work area", () => {
  const screens = [MAIN, SIDE];
  const cases = [
    [box_at(100, 100), "display-0"],
    [box_at(1400, 100), "display-1"],
    [box_at(1398, 100), "display-0"],
    [box_at(1397, 100), "display-0"],
    [box_at(3000, 100), "display-1"],
    [box_at(-500, 300), "display-0"],
  ];
  for (const [box, id] of cases) assert.equal(g.screen_for(box, screens).id, id, `box at ${box.x}`);
  // A screen unplugged: the box on it settles onto the nearest remaining one.
  const { rect, screen } = g.settle_mascot(box_at(2000, 600), [MAIN]);
  assert.equal(screen.id, "display-0");
  assert.deepEqual([rect.x, rect.y], [1356, 600]);
});

test("spots are kept per screen and size, and a bad store counts as no spot", () => {
  assert.equal(g.screen_key(MAIN), "display-0|1440x900");
  assert.equal(g.screen_key({ ...MAIN, frame: { x: 0, y: 0, w: 1919.6, h: 1080.2 } }), "display-0|1920x1080");
  const spot = g.spot_of(box_at(1315.32, 697), MAIN.work);
  assert.ok(near(spot.rx, 0.97, 1e-9) && spot.ry === 1);

  const keyed = { "display-1|1280x800": { rx: 0, ry: 0 }, "display-0|1440x900": { rx: 0.5, ry: 0.5 } };
  const cases = [
    // [stored spots, remembered screen, want x, want y]
    [keyed, "display-0|1440x900", 678, 361],
    [keyed, "display-1|1280x800", 1440, 0],
    [keyed, null, 678, 361],
    [keyed, "display-0|1024x768", 678, 361],
    [{ "display-1|1280x800": { rx: 0, ry: 0 } }, null, 1440, 0],
    [{}, "display-1|1280x800", 1440 + 0.97 * 1196, 672],
    // Spots that are not two finite numbers do not count: the default spot of the primary.
    [{ "display-0|1440x900": { rx: null, ry: 0.2 } }, null, 0.97 * 1356, 697],
    [{ "display-0|1440x900": { rx: "0.5", ry: 0.5 } }, null, 0.97 * 1356, 697],
    [{ "display-0|1440x900": { rx: 0.5 } }, null, 0.97 * 1356, 697],
    [{ "display-0|1440x900": [0.5, 0.5] }, null, 0.97 * 1356, 697],
    // Out of range numbers are held inside the work area.
    [{ "display-0|1440x900": { rx: -3, ry: 7 } }, null, 0, 697],
  ];
  for (const [spots, last, wx, wy] of cases) {
    const box = g.restore_spot([MAIN, SIDE], g.spots_from(spots), last);
    assert.ok(near(box.x, wx, 1e-6) && near(box.y, wy, 1e-6), `${JSON.stringify(spots)} ${last}: ${box.x},${box.y}`);
  }
  for (const stored of [null, [], "x", 3, undefined]) assert.deepEqual(g.spots_from(stored), {});
});

test("read_screens keeps only screens with a usable work area", () => {
  const tiny = { ...SIDE, id: "tiny", work: { x: 0, y: 0, w: 50, h: 800 } };
  const nulls = { ...SIDE, id: "nulls", frame: { x: null, y: 0, w: 10, h: 10 } };
  const kept = g.read_screens([MAIN, tiny, nulls, "junk", null, SIDE]);
  assert.deepEqual(kept.map((s) => s.id), ["display-0", "display-1"]);
  assert.deepEqual(g.read_screens({ not: "a list" }), []);
});

test("hit_rects: at most 6 symmetric bands, grown for the bob, moved with the box", () => {
  const outfits = [{}, { hat: "tophat" }, { hat: "cap", eyes: "shades", neck: "ice", top: "puffer" }];
  for (const outfit of outfits) {
    const offset = { x: 0.32, y: 0 };
    const rects = g.hit_rects(offset, outfit);
    assert.ok(rects.length <= 6 && rects.length >= 5, `${rects.length} bands`);
    for (const r of rects) {
      assert.ok(near(r.x + r.w / 2, offset.x + 42, 1e-9), `centred: ${JSON.stringify(r)}`);
      assert.equal(r.h, 28);
      assert.equal((r.y - offset.y) % 20, 0);
    }
  }
  const bare = g.hit_rects({ x: 0, y: 0 }, {});
  // Rows 0-3: the stalk at columns 9-12, mirrored to 3-12.
  assert.deepEqual(bare[0], { x: 15, y: 0, w: 54, h: 28 });
  // The top hat's brim reaches column 2, so the top band widens.
  assert.deepEqual(g.hit_rects({ x: 0, y: 0 }, { hat: "tophat" })[0], { x: 10, y: 0, w: 64, h: 28 });
  assert.deepEqual(g.hit_rects({ x: 10, y: 20 }, {})[0], { x: 25, y: 20, w: 54, h: 28 });
});
