// What clipboard watching adds to an idle, linked, unlocked app: the whole app's CPU over a
// stretch of idling with every companion timer running, once with watching on (a check every
// 1.5 s, an address sitting on the clipboard) and once with it off. It measures and prints; it
// never fails on time.
//
//   bench/clipboard_watch_idle.sh                     (60 s per case, each in its own session)
//   ZIMO_BENCH_SECONDS=20 bench/clipboard_watch_idle.sh
//
// Needs build/zimo-e2e and build/zimo-fake-service; the .sh runs it inside a private session.

import { setTimeout as sleep } from "node:timers/promises";

import { control, ownClipboard, run, startApp, startService, waitFor } from "../tests/e2e/app.mjs";
import { app_processes, cpu_by_role } from "./proc_cpu.mjs";

const SECONDS = Number(process.env.ZIMO_BENCH_SECONDS || 60);
const SETTLE_MS = 5000;
const TOKEN = "zdt" + "b".repeat(43);

async function measure(watching) {
  const app = await startApp({ env: { MESA_SHADER_CACHE_DISABLE: "true" } });
  try {
    await run("xdotool", ["mousemove", "0", "0"]);
    await waitFor(async () => (await app.calls()).some((c) => c.cmd === "ready"), { what: "ready" });
    await app.invoke("lock_setup", { secret: "4826", touchId: false });
    await app.listen("linked");
    await app.invoke("link_start");
    await control("POST", "script", {
      method: "POST",
      path: "/api/desktop/device/token",
      json: { status: "ok", token: TOKEN, device: { name: "bench" } },
    });
    await waitFor(async () => (await app.events("linked")).length > 0, { ms: 20000, what: "linked" });
    if (watching) {
      // The switch as a user flips it, so the page starts its poll.
      await app.emit("open", "settings");
      const box = `document.querySelector("#settings label.row input")`;
      await waitFor(() => app.execute(`return !!${box};`), { what: "the settings view" });
      await app.execute(`${box}.click();`);
      await waitFor(async () => (await app.invoke("status")).value.prefs.clipboard, { what: "watching on" });
      await app.execute(`document.getElementById("close").click();`);
    }
    await sleep(SETTLE_MS);

    const checks_before = (await app.calls()).filter((c) => c.cmd === "clipboard_check").length;
    const before = cpu_by_role(app_processes(app.process.pid));
    const t0 = process.hrtime.bigint();
    await sleep(SECONDS * 1000);
    const after = cpu_by_role(app_processes(app.process.pid));
    const wall = Number(process.hrtime.bigint() - t0) / 1e9;
    const checks = (await app.calls()).filter((c) => c.cmd === "clipboard_check").length - checks_before;
    const polls = (await app.calls()).filter((c) => c.cmd === "positions").length;
    const cpu = Object.fromEntries(Object.keys(after).map((k) => [k, after[k] - before[k]]));
    return { watching, wall, cpu, checks, polls };
  } finally {
    await app.quit();
  }
}

const pct = (s, wall) => `${((100 * s) / wall).toFixed(3)} %`;

// One case per session: the second app of a session would find the first one's login.
const watching = process.argv[2] === "on";
const service = await startService();
// An address owned by another program for the whole run, so every check reads and classifies it.
const owner = await ownClipboard("0x52908400098527886E0F7030069857D2E4169EE7");
try {
  const r = await measure(watching);
  console.log(`\n== watching ${watching ? "on" : "off"}, ${SECONDS} s (${r.checks} clipboard checks, ${r.polls} positions polls)`);
  console.log(`cpu app process   ${r.cpu.ui.toFixed(2)} s  (${pct(r.cpu.ui, r.wall)} of one core)`);
  console.log(`cpu web process   ${r.cpu.web.toFixed(2)} s  (${pct(r.cpu.web, r.wall)})`);
  console.log(`cpu whole app     ${r.cpu.app.toFixed(2)} s  (${pct(r.cpu.app, r.wall)})`);
  console.log(`result ${watching ? "on" : "off"} ${((100 * r.cpu.app) / r.wall).toFixed(4)}`);
} finally {
  owner.kill("SIGTERM");
  service.kill("SIGTERM");
}
