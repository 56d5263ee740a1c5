// The main road through the real app against the fake service: set a PIN, link by a device
// code, receive an alert, lock and unlock, start again locked, unlink, and sit out a back-off.
// One keyring serves every app this file starts, so the second start finds the first one's vault.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";

import { run, startApp, waitFor } from "./app.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
// The test build's service origin, fixed when it was built (ZIMO_E2E_PORT in CMake).
const PORT = Number(process.env.ZIMO_E2E_PORT ?? 18473);
const SERVICE = `http://127.0.0.1:${PORT}`;
const PIN = "4826";
const WRONG = "9370";
const TOKEN = "zdt" + "q".repeat(43);
// One Argon2id check is about half a second; several in a row on a busy machine take longer.
const PIN_MS = 20000;

const VIEWS = ["lock", "setup", "connect", "chat", "alerts", "positions", "wallet", "settings"];

async function startService() {
  const child = spawn(join(root, "build", "zimo-fake-service"), ["--port", String(PORT)], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  let out = "";
  child.stdout.on("data", (d) => (out += d));
  await waitFor(() => out.includes("listening "), { what: "the fake service" });
  assert.match(out, new RegExp(`listening ${SERVICE}`));
  return child;
}

async function control(method, path, body) {
  const res = await fetch(`${SERVICE}/_control/${path}`, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  assert.equal(res.status, 200, `/_control/${path}`);
  return res.json();
}

describe("the main road", () => {
  let service;
  let app;

  const start = async () => {
    app = await startApp();
    // The pointer stays off the window: hovering the bubble would hold it.
    await run("xdotool", ["mousemove", "10", "10"]);
    await waitFor(async () => (await app.calls()).some((c) => c.cmd === "ready"), { what: "ready" });
  };

  // The view the open panel shows, or "" while it is closed.
  const shown = () =>
    app.execute(
      `if (document.getElementById("panel").hidden) return "";
       return ${JSON.stringify(VIEWS)}.filter((v) => !document.getElementById(v).hidden).join();`,
    );
  const waitView = async (view, ms) => {
    try {
      await waitFor(async () => (await shown()) === view, { ms, what: `the ${view} view` });
    } catch (e) {
      e.message += ` showing "${await shown()}": ${await app.execute(`return document.getElementById("panel").innerText;`)}`;
      throw e;
    }
  };
  const open = async (asked, expected) => {
    await app.emit("open", asked);
    await waitView(expected);
  };
  const viewText = (view) => app.execute(`return document.getElementById(arguments[0]).innerText;`, [view]);
  // The view's message lines, in order.
  const notes = (view) =>
    app.execute(
      `return [...document.getElementById(arguments[0]).querySelectorAll(".note")]
         .filter((n) => !n.hidden).map((n) => n.textContent);`,
      [view],
    );
  // Types the entries into the view's PIN inputs and presses its submit button as a user would.
  const submit = (view, ...entries) =>
    app.execute(
      `const [view, entries] = arguments;
       const el = document.getElementById(view);
       const inputs = el.querySelectorAll("input.pin");
       entries.forEach((v, i) => {
         inputs[i].value = v;
         inputs[i].dispatchEvent(new Event("input", { bubbles: true }));
       });
       el.querySelector("button[type=submit]").click();`,
      [view, entries],
    );
  const unlockDisabled = () =>
    app.execute(`return document.querySelector("#lock button[type=submit]").disabled;`);
  const status = async () => {
    const r = await app.invoke("status");
    assert.ok(r.ok, r.error);
    return r.value;
  };
  const count = async (cmd) => (await app.calls()).filter((c) => c.cmd === cmd).length;

  // The n-th wrong entry in a row, answered once the core has checked it.
  const wrongPin = async (n) => {
    await submit("lock", WRONG);
    await waitFor(
      async () => (await notes("lock")).some((t) => t.startsWith(`Wrong PIN. ${10 - n} tries left`)),
      { ms: PIN_MS, what: `wrong PIN ${n} answered` },
    );
    assert.equal((await status()).lock.fails, n);
  };

  before(async () => {
    service = await startService();
    await start();
  });
  after(async () => {
    if (app) await app.quit();
    if (service) service.kill("SIGTERM");
  });

  it("starts at setup and refuses an easy PIN without asking the core", async () => {
    const s = await status();
    assert.equal(s.lock.setup, true);
    assert.equal(s.linked, false);
    await open("chat", "setup");
    assert.match(await viewText("setup"), /First, protect Zimo with a PIN/);

    const table = [
      [["1234", "1234"], "That PIN is too easy to guess — avoid 1111 or 1234-style PINs."],
      [[PIN, "4827"], "The two entries don't match."],
      [["12", "12"], "A PIN is 4–8 digits (or use a passphrase of 8+ characters)."],
    ];
    for (const [entries, message] of table) {
      await submit("setup", ...entries);
      await waitFor(async () => (await notes("setup")).includes(message), { what: message });
    }
    assert.equal(await count("lock_setup"), 0, "the page kept the refused PINs to itself");

    await submit("setup", PIN, PIN);
    await waitView("connect", PIN_MS);
    assert.equal(await count("lock_setup"), 1);
    const after = await status();
    assert.equal(after.lock.setup, false);
    assert.equal(after.lock.locked, false);
    assert.equal(after.lock.kind, "pin");
  });

  it("links by the device code the service approves", async () => {
    await app.listen("linked");
    await app.execute(`document.querySelector("#connect button.primary").click();`);
    await waitFor(async () => /ZIMO-\d+/.test(await viewText("connect")), { what: "the device code" });
    const text = await viewText("connect");
    const code = /ZIMO-\d+/.exec(text)[0];
    assert.match(text, /Approve this code — it's only valid for 10 minutes:/);
    assert.ok(text.includes(`In Telegram: send @quillmarbot  /desktop ${code}`), text);
    assert.ok(text.includes(`Or on 127.0.0.1:${PORT}/account → Zimo Desktop → type the code.`), text);
    assert.match(text, /Waiting for approval/);

    const requests = await control("GET", "requests");
    const started = requests.filter((r) => r.path === "/api/desktop/device/start");
    assert.equal(started.length, 1);

    await control("POST", "script", {
      method: "POST",
      path: "/api/desktop/device/token",
      json: { status: "ok", token: TOKEN, device: { name: "e2e" } },
    });
    await waitFor(async () => (await app.events("linked")).length > 0, { ms: 15000, what: "linked" });
    assert.deepEqual(await app.events("linked"), [{ linked: true, device: { name: "e2e" } }]);
    await waitView("chat");
    assert.equal((await status()).linked, true);
    // The poller sent the code it was given.
    const polls = (await control("GET", "requests")).filter((r) => r.path === "/api/desktop/device/token");
    assert.ok(polls.length >= 1);
    assert.match(JSON.parse(polls.at(-1).body).deviceCode, /^dc-\d+$/);
  });

  it("shows an alert from the stream as a bubble", async () => {
    await app.execute(`document.getElementById("close").click();`);
    await waitFor(async () => (await shown()) === "", { what: "the panel closed" });
    // The stream opens once the link completes; the token goes along.
    await waitFor(
      async () => (await control("GET", "requests")).some((r) => r.path === "/api/desktop/alerts"),
      { ms: 15000, what: "the alert stream" },
    );
    const stream = (await control("GET", "requests")).find((r) => r.path === "/api/desktop/alerts");
    assert.equal(stream.headers.authorization, `Bearer ${TOKEN}`);
    // The completed link also tells the service how this desktop is protected.
    const report = await waitFor(
      async () => (await control("GET", "requests")).find((r) => r.path === "/api/desktop/lock"),
      { what: "the lock method report" },
    );
    assert.equal(report.headers.authorization, `Bearer ${TOKEN}`);
    assert.deepEqual(JSON.parse(report.body), { method: "pin", touchId: false });

    const alert = { id: "road-1", kind: "tp", title: "Take-profit hit", body: "$ZED sold for 2 SOL", level: "good", at: Date.now() };
    const data = `event: alert\ndata: ${JSON.stringify(alert)}\n\n`;
    await waitFor(async () => (await control("POST", "push", { data })).streams > 0, { what: "an open stream" });
    await waitFor(
      async () =>
        app.execute(
          `const b = document.getElementById("bubble");
           return !b.hidden && b.querySelector(".text")?.textContent === "Take-profit hit\\n$ZED sold for 2 SOL";`,
        ),
      { what: "the alert bubble" },
    );
  });

  it("locks, refuses a wrong PIN with the tries left, and unlocks with the right one", async () => {
    await open("chat", "chat");
    await app.execute(`document.getElementById("lockbtn").click();`);
    await waitView("lock");
    assert.equal((await status()).lock.locked, true);
    assert.equal(await count("lock_now"), 1);

    await wrongPin(1);
    assert.deepEqual(await notes("lock"), ["Wrong PIN. 9 tries left before Zimo wipes her login."]);
    assert.equal(await unlockDisabled(), false);

    await submit("lock", PIN);
    await waitView("chat", PIN_MS);
    const s = await status();
    assert.equal(s.lock.locked, false);
    assert.equal(s.lock.fails, 0);
  });

  it("starts again locked, with the vault read back from the keychain", async () => {
    await app.quit();
    app = null;
    await start();
    const s = await status();
    assert.equal(s.lock.setup, false);
    assert.equal(s.lock.locked, true);
    assert.equal(s.linked, true);
    await open("chat", "lock");
    assert.match(await viewText("lock"), /Zimo is locked/);
    const streams = async () => (await control("GET", "requests")).filter((r) => r.path === "/api/desktop/alerts");
    const before = (await streams()).length;
    await submit("lock", PIN);
    await waitView("chat", PIN_MS);
    assert.equal((await status()).lock.locked, false);
    // The token unsealed from the stored vault opens the stream again.
    await waitFor(async () => (await streams()).length > before, { what: "the stream after the unlock" });
    assert.equal((await streams()).at(-1).headers.authorization, `Bearer ${TOKEN}`);
  });

  it("unlinks while unlocked: back to connect, the PIN kept", async () => {
    await app.listen("linked");
    const reply = await app.invoke("unlink");
    assert.ok(reply.ok, reply.error);
    await waitView("connect");
    const events = await app.events("linked");
    assert.equal(events.at(-1).linked, false);
    const s = await status();
    assert.equal(s.linked, false);
    assert.equal(s.lock.setup, false);
    assert.equal(s.lock.locked, false);
    assert.ok((await control("GET", "requests")).some((r) => r.path === "/api/desktop/logout"));
  });

  it("holds Unlock for 30 s after the fourth wrong PIN in a row", async () => {
    await app.execute(`document.getElementById("lockbtn").click();`);
    await waitView("lock");
    for (let n = 1; n <= 3; n++) await wrongPin(n);
    assert.equal(await unlockDisabled(), false, "no wait before the fourth wrong PIN");
    // Every text the countdown line takes, however late this test reads it.
    await app.execute(
      `const lock = document.getElementById("lock");
       const seen = (window.__countdown = []);
       new MutationObserver(() => {
         for (const n of lock.querySelectorAll(".note"))
           if (!n.hidden && n.textContent.startsWith("Too many") && seen.at(-1) !== n.textContent) seen.push(n.textContent);
       }).observe(lock, { subtree: true, childList: true, characterData: true, attributes: true });`,
    );
    await wrongPin(4);
    const countdown = () => app.execute("return window.__countdown;");
    await waitFor(async () => (await countdown()).length >= 2, { what: "the countdown's next second" });
    assert.deepEqual((await countdown()).slice(0, 2), ["Too many wrong PINs — wait 30s.", "Too many wrong PINs — wait 29s."]);
    const lines = await notes("lock");
    assert.equal(lines[0], "Wrong PIN. 6 tries left before Zimo wipes her login · wait 30s.");
    assert.match(lines[1], /^Too many wrong PINs — wait \d+s\.$/);
    assert.equal(await unlockDisabled(), true);
    // The core holds the wait too, whatever the page shows.
    const s = await status();
    assert.ok(s.lock.waitMs > 20000 && s.lock.waitMs <= 30000, `waitMs ${s.lock.waitMs}`);

    // Shown anew, the view reads the tries left and the wait from the core's status.
    await app.execute(`document.getElementById("close").click();`);
    await waitFor(async () => (await shown()) === "", { what: "the panel closed" });
    await open("chat", "lock");
    const again = await notes("lock");
    assert.equal(again[0], "6 tries left before Zimo wipes her saved login.");
    assert.match(again[1], /^Too many wrong PINs — wait \d+s\.$/);
    assert.equal(await unlockDisabled(), true);
  });

  it("met no content-security-policy violation and no uncaught error", async () => {
    assert.deepEqual(await app.pageFaults(), { csp: [], errors: [] });
  });
});
