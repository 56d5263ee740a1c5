// How many copies of the secrets stay in memory after a lock: the real app against the fake
// service sets a passphrase, links with a device token, unlocks N times, opens the wallet with
// the passphrase (a step-up token), and locks; then the memory of the app process and of the web
// process is scanned for each of them (bench/secret_copies.py). Measures and prints only.
//
//   bench/secret_copies.sh [unlocks]          (5 unlocks unless given)
//   ZIMO_BENCH_CONTEXT=40 bench/secret_copies.sh    also prints 40 bytes around each copy
//
// The passphrase reaches the page as character codes and is put together there, as typing would
// leave it: in clear through WebDriver it would add copies of its own to the app process.

import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { setTimeout as sleep } from "node:timers/promises";

import { control, run, startApp, startService, waitFor } from "../tests/e2e/app.mjs";
import { process_tree } from "./support.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const unlocks = Number(process.argv[2] || 5);
const context = Number(process.env.ZIMO_BENCH_CONTEXT || 0);
const PASSPHRASE = "Qv7!marker-Passphrase#K2-m9Tz";
const DEVICE_TOKEN = "zdtMarkerDeviceToken" + "Q4x7Lp9".repeat(3) + "zw8nJ";
const SLOW_MS = 30000; // Argon2id at the vault's cost, on a busy machine
const SETTLE_MS = 3000;

const codes = (text) => [...text].map((c) => c.codePointAt(0));

const app_and_service = async () => {
  const service = await startService();
  const app = await startApp();
  await run("xdotool", ["mousemove", "10", "10"]);
  await waitFor(async () => (await app.calls()).some((c) => c.cmd === "ready"), { what: "ready" });
  return { service, app };
};

const { service, app } = await app_and_service();
try {
  const shown = (view) =>
    app.execute(
      `return !document.getElementById("panel").hidden && !document.getElementById(arguments[0]).hidden;`,
      [view],
    );
  const waitView = (view, ms) => waitFor(() => shown(view), { ms, what: `the ${view} view` });
  const text = (view) => app.execute(`return document.getElementById(arguments[0]).innerText;`, [view]);
  const waitText = (view, want, ms) =>
    waitFor(async () => (await text(view)).includes(want), { ms, what: `"${want}" in ${view}` });
  // Types the passphrase into every PIN input of the view and submits it, as a user would.
  const submit = (view) =>
    app.execute(
      `const [view, codes] = arguments;
       const el = document.getElementById(view);
       for (const input of el.querySelectorAll("input.pin")) {
         input.value = String.fromCodePoint(...codes);
         input.dispatchEvent(new Event("input", { bubbles: true }));
       }
       el.querySelector("button[type=submit]").click();`,
      [view, codes(PASSPHRASE)],
    );

  await app.emit("open", "chat");
  await waitView("setup");
  await submit("setup");
  await waitView("connect", SLOW_MS);
  await control("POST", "script", {
    path: "/api/desktop/device/token",
    json: { status: "ok", token: DEVICE_TOKEN, device: { name: "bench" } },
  });
  await app.execute(`document.querySelector("#connect button.primary").click();`);
  await waitFor(async () => (await app.invoke("status")).value.linked, { ms: 15000, what: "linked" });
  await waitView("chat");

  for (let i = 0; i < unlocks; i++) {
    await app.execute(`document.getElementById("lockbtn").click();`);
    await waitView("lock");
    await submit("lock");
    await waitView("chat", SLOW_MS);
  }

  await app.execute(`document.querySelector('#tabs [data-tab="wallet"]').click();`);
  await waitText("wallet", "Enable wallet controls");
  await app.execute(
    `[...document.querySelectorAll("#wallet button")].find((b) => b.textContent === "Enable wallet controls").click();`,
  );
  await waitText("wallet", "PIN required");
  await submit("wallet");
  await waitText("wallet", "Main · default", SLOW_MS);

  await app.execute(`document.getElementById("lockbtn").click();`);
  await waitView("lock");
  const stepup = (await control("GET", "requests"))
    .map((r) => r.headers["x-zimo-stepup"])
    .find((h) => h !== undefined);
  if (!stepup) throw new Error("no wallet action carried a step-up token");
  await sleep(SETTLE_MS);

  const markers = [`passphrase=${PASSPHRASE}`, `device=${DEVICE_TOKEN}`, `stepup=${stepup}`];
  const processes = process_tree(app.process.pid).filter(
    (p) => p.name.startsWith("zimo") || p.name.startsWith("WebKitWebProces") || p.name.startsWith("WebKitNetworkPr"),
  );
  console.log(
    `secret copies after a lock: passphrase used ${unlocks + 2} times (set-up, ${unlocks} unlocks, ` +
      `the wallet), the device token from one link, the step-up token from one wallet opening`,
  );
  for (const p of processes) {
    const args = [join(here, "secret_copies.py"), String(p.pid), ...markers];
    if (context) args.push("--context", String(context));
    console.log(`\n== ${p.name} (pid ${p.pid})`);
    process.stdout.write(execFileSync("python3", args, { maxBuffer: 64 << 20 }).toString());
  }
} finally {
  await app.quit();
  service.kill("SIGTERM");
}
