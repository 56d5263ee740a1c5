// What the idle mascot costs in the real engine: with the panel closed and no bubble, the CPU
// time of the web process and of the whole app over a stretch of idling, and the time each
// 180 ms tick spends drawing, from the page's own "zimo:draw" measures. Runs the current page
// (it redraws only when the picture changes) and then the same page made to redraw on every
// tick. It measures and prints; it never fails on time.
//
//   bench/page_idle.sh                     (60 s per case)
//   ZIMO_BENCH_SECONDS=20 bench/page_idle.sh
//
// Needs build/zimo-e2e and a desktop session (the .sh runs it inside scripts/with-session.sh).

import { setTimeout as sleep } from "node:timers/promises";

import { startApp } from "../tests/e2e/app.mjs";
import { app_processes, cpu_by_role, TICKS_PER_S } from "./proc_cpu.mjs";
import { to_idle } from "./support.mjs";

const SECONDS = Number(process.env.ZIMO_BENCH_SECONDS || 60);
const SETTLE_MS = 5000;
const TICK_MS = 180;
function percentile(sorted, q) {
  if (!sorted.length) return 0;
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

async function measure(mode) {
  const env = { MESA_SHADER_CACHE_DISABLE: "true" };
  if (mode === "always") env.ZIMO_E2E_REDRAW = "always";
  const app = await startApp({ env });
  try {
    await to_idle(app);
    await sleep(SETTLE_MS);

    const resolution = await app.execute(
      `let a = performance.now(), b;
       do { b = performance.now(); } while (b === a);
       return b - a;`,
    );
    await app.execute(
      `const d = (window.__bench_draws = []);
       new PerformanceObserver((list) => {
         for (const e of list.getEntries()) if (e.name === "zimo:draw") d.push(e.duration);
       }).observe({ entryTypes: ["measure"] });`,
    );
    const before = cpu_by_role(app_processes(app.process.pid));
    const t0 = process.hrtime.bigint();
    await sleep(SECONDS * 1000);
    const after = cpu_by_role(app_processes(app.process.pid));
    const wall = Number(process.hrtime.bigint() - t0) / 1e9;
    const draws = await app.execute("return window.__bench_draws;");
    const state = await app.execute(
      `return { panel: !document.getElementById("panel").hidden, bubble: !document.getElementById("bubble").hidden };`,
    );
    const places = (await app.calls()).filter((c) => c.cmd === "place").length;
    const faults = await app.pageFaults();
    const cpu = Object.fromEntries(Object.keys(after).map((k) => [k, after[k] - before[k]]));
    return { mode, wall, cpu, draws, resolution, state, places, faults };
  } finally {
    await app.quit();
  }
}

const ms = (v) => String(Math.round(v * 1000) / 1000);

function report(r) {
  const ticks = (r.wall * 1000) / TICK_MS;
  const sorted = [...r.draws].sort((a, b) => a - b);
  const total = r.draws.reduce((s, d) => s + d, 0);
  const pct = (s) => `${((100 * s) / r.wall).toFixed(2)} %`;
  console.log(`\n== ${r.mode === "always" ? "redraw on every tick" : "redraw on change (current)"}`);
  console.log(`idle for ${r.wall.toFixed(1)} s (panel ${r.state.panel ? "open" : "closed"}, bubble ${r.state.bubble ? "showing" : "hidden"})`);
  console.log(`cpu web process   ${r.cpu.web.toFixed(2)} s  (${pct(r.cpu.web)} of one core)`);
  console.log(`cpu app process   ${r.cpu.ui.toFixed(2)} s  (${pct(r.cpu.ui)})`);
  console.log(`cpu network proc  ${r.cpu.network.toFixed(2)} s`);
  console.log(`cpu whole app     ${r.cpu.app.toFixed(2)} s  (${pct(r.cpu.app)})`);
  console.log(
    `draws ${r.draws.length} in ~${Math.round(ticks)} ticks; drawing ${total.toFixed(1)} ms in all, ` +
      `${(total / ticks).toFixed(3)} ms per tick, ${(r.draws.length ? total / r.draws.length : 0).toFixed(3)} ms per draw ` +
      `(p50 ${ms(percentile(sorted, 0.5))}, p95 ${ms(percentile(sorted, 0.95))}, max ${ms(sorted.at(-1) ?? 0)} ms; ` +
      `the page's clock ticks in ${ms(r.resolution)} ms)`,
  );
  console.log(`window moves (place) since start: ${r.places}`);
  console.log(`policy violations: ${r.faults.csp.length}, uncaught errors: ${r.faults.errors.length}`);
}

console.log(`page idle benchmark: ${SECONDS} s per case, CPU from /proc (clock ticks ${TICKS_PER_S}/s)`);
for (const mode of ["change", "always"]) report(await measure(mode));
