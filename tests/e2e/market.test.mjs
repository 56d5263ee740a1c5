// Alerts, scans and positions in the real app against the fake service: an alert pushed down
// the stream lands in the Alerts list and on the badge, a scan of a token address shows its
// card, and the Positions view lists what the service holds.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";

import { run, SERVICE_PORT, startApp, waitFor } from "./app.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const PORT = SERVICE_PORT;
const SERVICE = `http://127.0.0.1:${PORT}`;
const PIN = "4826";
const TOKEN = "zdt" + "m".repeat(43);
const EVM = "0x52908400098527886E0F7030069857D2E4169EE7";

async function control(method, path, body) {
  const res = await fetch(`${SERVICE}/_control/${path}`, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  assert.equal(res.status, 200, `/_control/${path}`);
  return res.json();
}

describe("alerts, scans and positions", () => {
  let service;
  let app;

  const text = (id) => app.execute(`return document.getElementById(arguments[0]).innerText;`, [id]);
  const hidden = (id) => app.execute(`return document.getElementById(arguments[0]).hidden;`, [id]);
  const closePanel = async () => {
    await app.execute(`document.getElementById("close").click();`);
    await waitFor(() => hidden("panel"), { what: "the panel closed" });
  };
  const openAt = async (view) => {
    await app.emit("open", view);
    await waitFor(async () => !(await hidden(view)) && !(await hidden("panel")), { what: `the ${view} view` });
  };
  const push = async (alert) => {
    const data = `event: alert\ndata: ${JSON.stringify(alert)}\n\n`;
    await waitFor(async () => (await control("POST", "push", { data })).streams > 0, { what: "an open stream" });
  };

  before(async () => {
    service = spawn(join(root, "build", "zimo-fake-service"), ["--port", String(PORT)], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    let out = "";
    service.stdout.on("data", (d) => (out += d));
    await waitFor(() => out.includes("listening "), { what: "the fake service" });

    app = await startApp();
    await run("xdotool", ["mousemove", "10", "10"]);
    await waitFor(async () => (await app.calls()).some((c) => c.cmd === "ready"), { what: "ready" });
    // A PIN and a completed link, the short way: through the commands the views use.
    const setup = await app.invoke("lock_setup", { secret: PIN, touchId: false });
    assert.ok(setup.ok, setup.error);
    await control("POST", "script", {
      method: "POST",
      path: "/api/desktop/device/token",
      json: { status: "ok", token: TOKEN, device: { name: "e2e" } },
      times: 100,
    });
    const link = await app.invoke("link_start");
    assert.ok(link.ok, link.error);
    await waitFor(async () => (await app.invoke("status")).value.linked, { ms: 15000, what: "linked" });
    await waitFor(
      async () => (await control("GET", "requests")).some((r) => r.path === "/api/desktop/alerts"),
      { ms: 15000, what: "the alert stream" },
    );
  });
  after(async () => {
    if (app) await app.quit();
    if (service) service.kill("SIGTERM");
  });

  it("lists a pushed alert in #alist and counts it on the badge", async () => {
    if (!(await hidden("panel"))) await closePanel();
    await push({ id: "mk-1", title: "Stop-loss hit", body: "$ZED sold for 1 SOL", level: "bad", at: Date.now(), token: EVM });
    await waitFor(async () => (await text("abadge")) === "1" && !(await hidden("abadge")), { what: "the badge at 1" });
    await openAt("alerts");
    assert.equal(await hidden("abadge"), true, "seen once the list shows");
    const list = await text("alist");
    assert.match(list, /Stop-loss hit/);
    assert.match(list, /\$ZED sold for 1 SOL/);
    assert.ok(list.includes(EVM), list);
    assert.equal(await app.execute(`return document.querySelector("#alist .a").className;`), "a bad");

    // While the list shows, a new alert goes on top and the badge stays hidden.
    await push({ id: "mk-2", title: "Buy filled", body: "$NEW", level: "good", at: Date.now() });
    await waitFor(async () => (await app.execute(`return document.querySelector("#alist .a .t").textContent;`)) === "Buy filled", {
      what: "the newer alert on top",
    });
    assert.equal(await hidden("abadge"), true);
  });

  it("shows the card of a scanned token address", async () => {
    await closePanel();
    await app.emit("scan", EVM);
    await waitFor(
      async () =>
        app.execute(
          `const b = document.getElementById("bubble");
           return !b.hidden && b.innerText.includes("$FAKE · 🔵 Base · ✅ No red flags found");`,
        ),
      { what: "the scan card in the bubble" },
    );
    const sent = (await control("GET", "requests")).filter((r) => ["/api/desktop/where", "/api/desktop/scan"].includes(r.path));
    assert.deepEqual(sent.map((r) => [r.path, JSON.parse(r.body)]), [
      ["/api/desktop/where", { token: EVM }],
      ["/api/desktop/scan", { chain: "base", token: EVM }],
    ]);
    await openAt("chat");
    // The chat types its lines out, so the whole card is there only once the typing has ended.
    await waitFor(
      async () => {
        const log = await text("log");
        return log.includes("Liquidity locked, contract renounced") && log.includes("MC $1.25M · liq $84.0K");
      },
      { what: "the card in the chat" },
    );
    const stored = JSON.parse(await app.execute(`return localStorage.getItem("zimo.scans");`));
    assert.equal(stored[0].address, EVM);
    assert.equal(stored[0].via, "menu");
  });

  it("lists the service's positions with their hold controls", async () => {
    await openAt("positions");
    await waitFor(async () => (await text("plist")).includes("$PEPE"), { what: "the positions" });
    const rows = await app.execute(
      `return [...document.querySelectorAll("#plist .pos")].map((r) => r.innerText.replace(/\\s+/g, " ").trim());`,
    );
    assert.equal(rows.length, 3);
    assert.match(rows[0], /^\$PEPE · solana 1\.2346 SOL · \+12\.5% 🤚 Hold 🤚 Hold \(keep stop-loss\)$/);
    assert.match(rows[1], /^\$ZIMO · base · 🤚 Hold 0\.5000 ETH · -3\.3% ▶️ Resume auto exits$/);
    assert.match(rows[2], /^\$NOMINT · solana \? SOL · —$/);

    await app.execute(`document.querySelector("#plist .pos button:nth-child(2)").click();`);
    await waitFor(async () => (await text("toast")) === "🤚 On Hold — only the stop-loss sells it", { what: "the hold toast" });
    const hold = (await control("GET", "requests")).find((r) => r.path === "/api/desktop/positions/hold");
    assert.deepEqual(JSON.parse(hold.body), { mode: "sl", token: "7EcDhSYGxXyscszYEp35KHN8vvw3svAuLKTzXwCFLtV", warned: false });
  });

  it("met no content-security-policy violation and no uncaught error", async () => {
    assert.deepEqual(await app.pageFaults(), { csp: [], errors: [] });
  });
});
