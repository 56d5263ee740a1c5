import assert from "node:assert/strict";
import { beforeEach, test } from "node:test";
import { fake_bridge, memory_store, page_modules } from "./support.mjs";

const { placement: pl, bridge, storage } = await page_modules();

const MAIN = {
  frame: { h: 900, w: 1440, x: 0, y: 0 },
  id: "display-0",
  primary: true,
  scale: 1,
  work: { h: 800, w: 1440, x: 0, y: 25 },
};
const SIDE = {
  frame: { h: 800, w: 1280, x: 1440, y: 0 },
  id: "display-1",
  primary: false,
  scale: 2,
  work: { h: 800, w: 1280, x: 1440, y: 0 },
};

function fake_dom() {
  const dom = {
    showing: { panel: false, bubble: false },
    bubble_size: { w: 200, h: 60 },
    log: [],
    popup_showing: (which) => dom.showing[which],
    measure_bubble: () => dom.bubble_size,
    move_wrapper: (x, y) => dom.log.push(["wrapper", x, y]),
    show_popup: (which, rect, side, tail) => dom.log.push(["show", which, rect, side, tail]),
    reveal: () => {},
    set_transparent: (on) => dom.log.push(["transparent", on]),
    after_paint: (fn) => {
      dom.log.push(["after_paint"]);
      fn();
    },
  };
  return dom;
}

let fake;
let store;
let dom;

async function start(answers = { screens: [MAIN] }, initial = {}) {
  fake = fake_bridge(answers);
  bridge.set_bridge(fake);
  store = memory_store(initial);
  storage.set_store(store);
  dom = fake_dom();
  await pl.init_placement(dom, {}, 0);
  await pl.relayout();
}

const sent = (cmd) => fake.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

beforeEach(() => pl.reset_placement());

test("start-up reads the screens, then places the window, then sets its hit rectangles", async () => {
  await start();
  assert.deepEqual(fake.names(), ["screens", "place", "set_hit"]);
  assert.deepEqual(sent("place")[0], { x: 1315, y: 697, w: 84, h: 128 });
  const rects = sent("set_hit")[0].rects;
  assert.ok(rects.length === 6 && rects.every((r) => r.length === 4 && r.every(Number.isInteger)));
  assert.deepEqual(dom.log, [["wrapper", 0, 0]]);
});

test("nothing is resent while nothing moves; an outfit change resends the hit rectangles only", async () => {
  await start();
  await pl.relayout();
  await pl.relayout(true);
  assert.deepEqual(fake.names(), ["screens", "place", "set_hit"]);
  pl.set_hit_outfit({ hat: "tophat" });
  await pl.relayout();
  assert.deepEqual(fake.names(), ["screens", "place", "set_hit", "set_hit"]);
  assert.notDeepEqual(sent("set_hit")[1], sent("set_hit")[0]);
});

test("opening the panel grows the window around it, hidden while it jumps", async () => {
  await start();
  dom.showing.panel = true;
  const placed = await pl.relayout(true);
  assert.equal(placed.side, "above");
  assert.deepEqual(sent("place")[1], { x: 1092, y: 203, w: 356, h: 622 });
  assert.deepEqual(dom.log.slice(1), [
    ["transparent", true],
    ["wrapper", 223, 494],
    ["show", "panel", { x: 8, y: 8, w: 340, h: 480 }, "above", 257],
    ["after_paint"],
    ["transparent", false],
  ]);
  const rects = sent("set_hit")[1].rects;
  assert.equal(rects.length, 7);
  assert.deepEqual(rects[6], [8, 8, 340, 480]);

  dom.showing.panel = false;
  await pl.relayout(true);
  assert.deepEqual(sent("place")[2], { x: 1315, y: 697, w: 84, h: 128 });
  assert.deepEqual(sent("set_hit")[2], sent("set_hit")[0]);
});

test("a bubble is measured and placed beside the mascot", async () => {
  await start();
  dom.showing.bubble = true;
  dom.bubble_size = { w: 300.4, h: 60.2 };
  const placed = await pl.relayout();
  assert.equal(placed.side, "left");
  assert.deepEqual(placed.rect, { x: 1315.32 - 4 - 240, y: 697 + 34 - 28, w: 240, h: 61 });
  assert.ok(!dom.log.some(([what]) => what === "transparent"), "not forced: no fade");
});

test("layouts never overlap: calls during a run share it and make it run once more", async () => {
  await start({ screens: [MAIN], place: () => new Promise((r) => setTimeout(r, 5)) });
  dom.log.length = 0;
  const first = pl.relayout(true);
  const second = pl.relayout();
  const third = pl.relayout();
  assert.equal(second, first);
  assert.equal(third, first);
  await first;
  assert.equal(dom.log.filter(([what]) => what === "wrapper").length, 2);
  const after = pl.relayout();
  assert.notEqual(after, first);
  await after;
});

test("a drag moves the box with the window, snapped, and remembers the spot", async () => {
  await start({ screens: [MAIN], win_pos: { x: 1315, y: 697 } });
  await pl.on_window_moved();
  assert.deepEqual(fake.names(), ["screens", "place", "set_hit", "win_pos"], "the page's own move");

  fake.calls.length = 0;
  const answers = { screens: [MAIN], win_pos: { x: 10, y: 300 } };
  bridge.set_bridge(fake_bridge(answers));
  await pl.on_window_moved();
  assert.deepEqual(pl.placement_frame(), { x: 0, y: 300, w: 84, h: 128 }, "10 px from the edge snaps onto it");
  assert.equal(store.getItem("zimo.screen"), "display-0|1440x900");
  const spots = JSON.parse(store.getItem("zimo.spots"));
  assert.deepEqual(Object.keys(spots), ["display-0|1440x900"]);
  assert.equal(spots["display-0|1440x900"].rx, 0);
});

test("a position read before the page's newest frame took effect is not a drag", async () => {
  // The panel opened (window at 1092, 203) and then closed; the core read the position while
  // the window still stood at the panel's frame. Taken for a drag, it would carry the mascot
  // to the panel's corner and remember it there.
  await start({ screens: [MAIN], win_pos: { x: 1092, y: 203 } });
  dom.showing.panel = true;
  await pl.relayout(true);
  dom.showing.panel = false;
  await pl.relayout(true);
  const places = sent("place").length;
  await pl.on_window_moved();
  assert.equal(sent("place").length, places);
  assert.deepEqual(pl.placement_box(), { x: 1315.32, y: 697, w: 84, h: 128 });
  assert.equal(store.getItem("zimo.spots"), null);
});

test("a stored spot that is not two finite numbers, or spots that are not an object, mean no spot", async () => {
  const stores = [
    { "zimo.spots": '{"display-0|1440x900":{"rx":null,"ry":0.2}}', "zimo.screen": "display-0|1440x900" },
    { "zimo.spots": "[0.5, 0.5]" },
    { "zimo.spots": "not json" },
    { "zimo.spots": '{"display-0|1440x900":{"rx":1e999,"ry":0}}' },
  ];
  for (const initial of stores) {
    pl.reset_placement();
    await start({ screens: [MAIN] }, initial);
    assert.deepEqual(sent("place")[0], { x: 1315, y: 697, w: 84, h: 128 }, JSON.stringify(initial));
  }
});

test("without screens from the core the fallback screen is used", async () => {
  const answers = [
    () => {
      throw "no monitors";
    },
    [],
    [{ ...MAIN, work: { x: 0, y: 0, w: 40, h: 40 } }],
  ];
  for (const screens of answers) {
    pl.reset_placement();
    await start({ screens });
    assert.deepEqual(sent("place")[0], { x: 1315, y: 697, w: 84, h: 128 });
  }
});

test("a screen unplugged: the next poll moves the mascot to a remaining one and remembers it", async () => {
  const answers = { screens: [MAIN, SIDE] };
  const spots = { "display-1|1280x800": { rx: 0.5, ry: 0.5 } };
  fake = fake_bridge(answers);
  bridge.set_bridge(fake);
  store = memory_store({ "zimo.spots": JSON.stringify(spots), "zimo.screen": "display-1|1280x800" });
  storage.set_store(store);
  dom = fake_dom();
  await pl.init_placement(dom, {}, 5);
  await pl.relayout();
  assert.deepEqual(sent("place")[0], { x: 2038, y: 336, w: 84, h: 128 });
  answers.screens = [MAIN];
  await new Promise((r) => setTimeout(r, 40));
  await pl.relayout();
  assert.deepEqual(sent("place").at(-1), { x: 1356, y: 336, w: 84, h: 128 });
  assert.equal(store.getItem("zimo.screen"), "display-0|1440x900");
  pl.reset_placement();
});

test("a stroll step moves the box inside the work area and lays out", async () => {
  await start();
  pl.stroll_step(3, -1);
  await pl.relayout();
  assert.deepEqual(sent("place").at(-1), { x: 1312, y: 697, w: 84, h: 128 });
  pl.stroll_step(3, 0);
  await pl.relayout();
  assert.equal(sent("place").length, 2, "direction 0 does nothing");
});
