// Prints what the mascot's 180 ms tick costs when it draws on every tick and when it draws only
// when the picture changes. It measures and prints; it never fails on time.
//   node tests/web/tick-bench.mjs

import { performance } from "node:perf_hooks";
import { page_modules } from "./support.mjs";

const { sprite, mascot } = await page_modules();
const FRAMES = 1100; // ten idle cycles, 198 s of ticks

let fills = 0;
const painter = {
  fillStyle: "",
  clearRect() {},
  fillRect() {
    fills += 1;
  },
};

function run(mood, asleep, outfit, only_on_change) {
  fills = 0;
  let drawn = "";
  let draws = 0;
  const t0 = performance.now();
  for (let f = 0; f < FRAMES; f++) {
    const pose = sprite.pose_for_mood(mood, f, asleep);
    if (mood === "idle" && !(f % 110 < 16)) pose.legs = "stand";
    const key = `${pose.face}|${pose.legs}|${pose.arms}|false|${asleep}`;
    if (only_on_change && key === drawn) continue;
    mascot.draw_sprite(painter, 5, pose.face, pose.legs, pose.arms, outfit, false);
    drawn = key;
    draws += 1;
  }
  return { draws, fills, ms: performance.now() - t0 };
}

const outfit = { hat: "cap", eyes: "shades", neck: "chain", top: "hoodie" };
console.log(`ticks per case: ${FRAMES}`);
for (const [mood, asleep] of [["idle", false], ["talk", false], ["hype", false], ["idle", true]]) {
  for (const dressed of [false, true]) {
    const o = dressed ? outfit : {};
    run(mood, asleep, o, false); // warm up
    const always = run(mood, asleep, o, false);
    const change = run(mood, asleep, o, true);
    const name = `${asleep ? "asleep" : mood}${dressed ? " dressed" : ""}`.padEnd(14);
    console.log(
      `${name} always: ${always.draws} draws ${always.fills} cells ${always.ms.toFixed(2)} ms | ` +
        `on change: ${change.draws} draws ${change.fills} cells ${change.ms.toFixed(2)} ms`,
    );
  }
}
