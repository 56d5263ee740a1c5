// Pictures of the mascot's window from one build, for bench/pose_shots.sh to compare with those of
// another: idle (bobbing, blinking, strolling), under the pointer (the hover halo) and asleep
// (paused). Each picture is the window's own pixels with their alpha.
//   node bench/pose_shots.mjs <out dir>      (the build is ZIMO_E2E_BINARY, else build/zimo-e2e)

import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { run, startApp, waitFor } from "../tests/e2e/app.mjs";
import { to_idle } from "./support.mjs";

const out = process.argv[2];
mkdirSync(out, { recursive: true });
const SHOTS = Number(process.env.ZIMO_SHOTS || 40);

const app = await startApp({ env: { MESA_SHADER_CACHE_DISABLE: "true" } });
try {
  await to_idle(app);
  await sleep(1500);
  const win = await waitFor(() => app.visibleWindow(), { what: "the window" });
  const shoot = (name) => execFileSync("build/window_shot", ["shot", win, join(out, `${name}.png`)]);
  for (let i = 0; i < SHOTS; i++) {
    shoot(`idle-${String(i).padStart(2, "0")}`);
    await sleep(97 + ((i * 37) % 90));
  }
  const geo = execFileSync("xdotool", ["getwindowgeometry", "--shell", win]).toString();
  const at = Object.fromEntries(geo.trim().split("\n").map((l) => l.split("=")));
  await run("xdotool", ["mousemove", String(Number(at.X) + 42), String(Number(at.Y) + 70)]);
  await sleep(500);
  for (let i = 0; i < SHOTS / 4; i++) {
    shoot(`hover-${String(i).padStart(2, "0")}`);
    await sleep(133);
  }
  await run("xdotool", ["mousemove", "0", "0"]);
  await app.invoke("set_pause", { on: true });
  await sleep(800);
  for (let i = 0; i < SHOTS / 4; i++) {
    shoot(`asleep-${String(i).padStart(2, "0")}`);
    await sleep(211);
  }
} finally {
  await app.quit().catch(() => {});
}
