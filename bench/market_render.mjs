// Render times of the Alerts list with 100 alerts and of the Positions view with 50 positions,
// and of one new alert arriving while the list shows, in the real web view against the fake
// service. Medians of 100. Prints; never fails on time. Run inside scripts/with-session.sh with
// the test build's port in ZIMO_E2E_PORT.
//   node bench/market_render.mjs

import { spawn } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { startApp, waitFor } from "../tests/e2e/app.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const PORT = Number(process.env.ZIMO_E2E_PORT ?? 18473);
const SERVICE = `http://127.0.0.1:${PORT}`;
const RUNS = 100;
const FRAME_MS = 16;

const control = (path, body) =>
  fetch(`${SERVICE}/_control/${path}`, {
    method: body === undefined ? "GET" : "POST",
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  }).then((r) => r.json());

const service = spawn(join(root, "build", "zimo-fake-service"), ["--port", String(PORT)], {
  stdio: ["ignore", "pipe", "inherit"],
});
let out = "";
service.stdout.on("data", (d) => (out += d));
await waitFor(() => out.includes("listening "), { what: "the fake service" });
const app = await startApp();
try {
  await waitFor(async () => (await app.calls()).some((c) => c.cmd === "ready"), { what: "ready" });
  await app.invoke("lock_setup", { secret: "4826", touchId: false });
  await control("script", {
    method: "POST",
    path: "/api/desktop/device/token",
    json: { status: "ok", token: "zdt" + "b".repeat(43) },
    times: 100,
  });
  await app.invoke("link_start");
  await waitFor(async () => (await app.invoke("status")).value.linked, { ms: 15000, what: "linked" });
  const open = Array.from({ length: 50 }, (_, i) => ({
    symbol: `TOK${i}`,
    chain: i % 2 ? "base" : "solana",
    pnlPct: i - 25.5,
    valueSol: i / 7,
    mint: `Mint${i}`,
    ...(i % 3 === 0 ? { hold: "sl" } : {}),
  }));
  await control("script", { method: "GET", path: "/api/desktop/positions", json: { linked: true, open }, times: 1000 });

  await app.driver.setScriptTimeout(300_000);
  const r = JSON.parse(
    await app.executeAsync(
      `const done = arguments[arguments.length - 1];
       (async () => {
         const tab = (v) => document.querySelector('#tabs [data-tab="' + v + '"]');
         const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
         const alert = (id) => JSON.stringify({ id, title: "Take-profit hit", body: "$ZED sold for 2 SOL",
           level: "good", at: Date.now(), token: "0x52908400098527886E0F7030069857D2E4169EE7",
           chain: "base", ev: { tx: "0x" + "ab".repeat(32) } });
         for (let i = 0; i < 100; i++) window.__zimo_emit("alert", alert("seed-" + i));
         await window.__zimo.invoke("e2e_emit", { event: "open", payload: "chat" });
         while (document.getElementById("panel").hidden) await new Promise((ok) => setTimeout(ok, 10));
         tab("chat").click();
         const c0 = performance.now();
         tab("alerts").click();
         const cold = performance.now() - c0;
         const list = [];
         for (let i = 0; i < ${RUNS}; i++) {
           tab("chat").click();
           const t0 = performance.now();
           tab("alerts").click();
           list.push(performance.now() - t0);
         }
         const fresh = [];
         for (let i = 0; i < ${RUNS}; i++) {
           const t0 = performance.now();
           window.__zimo_emit("alert", alert("new-" + i));
           fresh.push(performance.now() - t0);
         }
         const rows = [];
         for (let i = 0; i < ${RUNS}; i++) {
           tab("chat").click();
           const t0 = performance.now();
           tab("positions").click();
           while (document.querySelectorAll("#plist .pos").length !== 50) await new Promise((ok) => setTimeout(ok, 1));
           rows.push(performance.now() - t0);
         }
         const kept = document.querySelectorAll("#alist .a").length;
         done(JSON.stringify({ cold, list: median(list), fresh: median(fresh), fresh_max: Math.max(...fresh), rows: median(rows), kept }));
       })().catch((e) => done(JSON.stringify({ error: String(e) })));`,
    ),
  );
  if (r.error) throw new Error(r.error);
  console.log(`alerts list, ${r.kept} alerts, first shown from its tab (every line built): ${r.cold.toFixed(2)} ms`);
  console.log(`alerts list, ${r.kept} alerts, shown again from its tab: median ${r.list.toFixed(2)} ms of ${RUNS}`);
  console.log(
    `a new alert while the list shows: median ${r.fresh.toFixed(2)} ms, worst ${r.fresh_max.toFixed(2)} ms ` +
      `(${r.fresh < FRAME_MS ? "within" : "over"} one ${FRAME_MS} ms frame)`,
  );
  console.log(`positions view, 50 positions, tab to rows (with the positions round trip): median ${r.rows.toFixed(2)} ms of ${RUNS}`);
} finally {
  await app.quit();
  service.kill("SIGTERM");
}
