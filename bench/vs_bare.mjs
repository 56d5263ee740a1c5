// The app against the bare engine (bench/bare_engine.cpp), started one after the other in pairs on
// the same display, so a busy machine weighs on both alike. Prints each figure as an app / bare
// ratio with its min, median and max over the pairs, and the app's idle CPU by process. It
// measures and prints; it never fails on a figure.
//
//   bench/vs_bare.sh                      5 pairs, 60 s of idling each
//   ZIMO_BENCH_PAIRS=3 ZIMO_BENCH_SECONDS=20 bench/vs_bare.sh
//
// Idle means the panel closed and the pointer away from the window. Start to ready is the time
// from the process's start to its window being mapped (the app maps it when the page says
// `ready`; the bare engine when its page has loaded). PSS is that of the whole process tree
// 10 s after start. The round trip is the median of 1,000 page-to-native calls timed in the page.

import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { run, startApp } from "../tests/e2e/app.mjs";
import { process_tree } from "./support.mjs";

const PAIRS = Number(process.env.ZIMO_BENCH_PAIRS || 5);
const SECONDS = Number(process.env.ZIMO_BENCH_SECONDS || 60);
const ROUNDTRIPS = 1000;
const APP = process.env.ZIMO_BENCH_APP || "build/zimo-e2e";
const BARE = process.env.ZIMO_BENCH_BARE || "build/bare_engine";

// `root` and every process below it.
const tree = (root) => process_tree(root, true);

function pss_mib(procs) {
  let kib = 0;
  for (const p of procs) {
    try {
      const m = /^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${p.pid}/smaps_rollup`, "utf8"));
      if (m) kib += Number(m[1]);
    } catch {
      // Gone, or not ours to read.
    }
  }
  return kib / 1024;
}

function role(name) {
  if (name.startsWith("WebKitWebProces")) return "web";
  if (name.startsWith("WebKitNetworkPr")) return "network";
  if (name.startsWith("zimo") || name.startsWith("bare_engine")) return "ui";
  return "other";
}

function cpu_by_role(procs) {
  const out = { ui: 0, web: 0, network: 0, other: 0 };
  for (const p of procs) out[role(p.name)] += p.cpu;
  return out;
}

async function mapped(pid, title) {
  const r = await run("xdotool", ["search", "--onlyvisible", "--pid", String(pid), "--name", title]);
  return r.code === 0 && r.stdout.trim() !== "";
}

// One start, 10 s, the PSS, then SECONDS of idling.
async function idle_run(binary, title) {
  const home = mkdtempSync(join(tmpdir(), "zimo-bench-"));
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    MESA_SHADER_CACHE_DISABLE: "true",
  };
  await run("xdotool", ["mousemove", "0", "0"]);
  const t0 = performance.now();
  const child = spawn(binary, [], { env, stdio: "ignore" });
  try {
    let ready = NaN;
    while (performance.now() - t0 < 20000) {
      if (await mapped(child.pid, title)) {
        ready = performance.now() - t0;
        break;
      }
      await sleep(5);
    }
    await sleep(Math.max(0, 10000 - (performance.now() - t0)));
    const pss = pss_mib(tree(child.pid));
    const before = cpu_by_role(tree(child.pid));
    const w0 = performance.now();
    await sleep(SECONDS * 1000);
    const after = cpu_by_role(tree(child.pid));
    const wall = (performance.now() - w0) / 1000;
    const share = Object.fromEntries(Object.keys(after).map((k) => [k, (100 * (after[k] - before[k])) / wall]));
    share.all = share.ui + share.web + share.network + share.other;
    return { ready, pss, cpu: share };
  } finally {
    child.kill("SIGTERM");
    await new Promise((ok) => (child.exitCode !== null ? ok() : child.once("exit", ok)));
    rmSync(home, { recursive: true, force: true });
  }
}

async function app_roundtrip() {
  const app = await startApp({ env: { MESA_SHADER_CACHE_DISABLE: "true" } });
  try {
    const text = await app.executeAsync(
      `const [count, done] = arguments;
       (async () => {
         const means = [];
         for (let i = 0; i < count; i += 10) {
           const t0 = performance.now();
           for (let j = 0; j < 10; j++) await window.__zimo.invoke("win_pos", {});
           means.push((performance.now() - t0) / 10);
         }
         means.sort((a, b) => a - b);
         done(String(means[Math.floor(means.length / 2)]));
       })();`,
      [ROUNDTRIPS],
    );
    return Number(text);
  } finally {
    // A process of the engine may still be writing into the home the harness removes.
    await app.quit().catch(() => {});
  }
}

function bare_roundtrip() {
  const out = execFileSync(BARE, ["--roundtrip", String(ROUNDTRIPS)], {
    env: { ...process.env, MESA_SHADER_CACHE_DISABLE: "true" },
    timeout: 60000,
  }).toString();
  const m = /roundtrip_ms ([\d.]+)/.exec(out);
  return m ? Number(m[1]) : NaN;
}

function stats(values) {
  const v = values.filter(Number.isFinite).sort((a, b) => a - b);
  if (!v.length) return "n/a";
  const f = (x) => x.toFixed(2);
  return `min ${f(v[0])}  median ${f(v[Math.floor((v.length - 1) / 2)])}  max ${f(v.at(-1))}`;
}

const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
console.log(`app ${APP} against ${BARE}: ${PAIRS} pairs, ${SECONDS} s idle each; load average ${load()}`);
const rows = [];
for (let i = 0; i < PAIRS; i++) {
  const app = await idle_run(APP, "^Zimo$");
  const bare = await idle_run(BARE, "^ZimoBare$");
  const rt = { app: await app_roundtrip().catch(() => NaN), bare: bare_roundtrip() };
  rows.push({ app, bare, rt });
  console.log(
    `pair ${i + 1}: idle CPU ${app.cpu.all.toFixed(2)} % / ${bare.cpu.all.toFixed(2)} %` +
      ` (app: ui ${app.cpu.ui.toFixed(2)}, web ${app.cpu.web.toFixed(2)}, network ${app.cpu.network.toFixed(2)}, other ${app.cpu.other.toFixed(2)})` +
      `; PSS ${app.pss.toFixed(1)} / ${bare.pss.toFixed(1)} MiB; ready ${app.ready.toFixed(0)} / ${bare.ready.toFixed(0)} ms` +
      `; round trip ${rt.app.toFixed(3)} / ${rt.bare.toFixed(3)} ms; load ${load()}`,
  );
}

const col = (f) => rows.map(f);
console.log("\napp / bare ratios over the pairs");
console.log(`idle CPU      ${stats(col((r) => r.app.cpu.all / r.bare.cpu.all))}`);
console.log(`PSS at 10 s   ${stats(col((r) => r.app.pss / r.bare.pss))}`);
console.log(`start->ready  ${stats(col((r) => r.app.ready / r.bare.ready))}`);
console.log(`round trip    ${stats(col((r) => r.rt.app / r.rt.bare))}`);
console.log("\nabsolute figures (a loaded machine moves these; the ratios hold better)");
console.log(`app idle CPU % of a core   ${stats(col((r) => r.app.cpu.all))}`);
for (const k of ["ui", "web", "network", "other"]) console.log(`  ${k.padEnd(8)} ${stats(col((r) => r.app.cpu[k]))}`);
console.log(`bare idle CPU % of a core  ${stats(col((r) => r.bare.cpu.all))}`);
console.log(`app PSS MiB                ${stats(col((r) => r.app.pss))}`);
console.log(`bare PSS MiB               ${stats(col((r) => r.bare.pss))}`);
