// Settings and the clipboard watch in the real app: the switches reach prefs.json, and with
// watching on, an address that another program puts on the clipboard is offered for a scan.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { control, ownClipboard, run, startApp, startService, waitFor } from "./app.mjs";

const PIN = "4826";
const TOKEN = "zdt" + "s".repeat(43);
const ADDRESS = "0x52908400098527886E0F7030069857D2E4169EE7";
const PIN_MS = 20000;

describe("settings and the clipboard watch", () => {
  let service;
  let app;
  let owner;

  const setting = (label) =>
    app.execute(
      `const row = [...document.querySelectorAll("#settings label.row")].find((r) => r.textContent.startsWith(arguments[0]));
       return row ? row.querySelector("input").checked : null;`,
      [label],
    );
  const toggle = (label) =>
    app.execute(
      `const row = [...document.querySelectorAll("#settings label.row")].find((r) => r.textContent.startsWith(arguments[0]));
       row.querySelector("input").click();`,
      [label],
    );
  const prefsFile = () => {
    try {
      return readFileSync(join(app.home, "config", "trade.quillmar.zimo", "prefs.json"), "utf8");
    } catch {
      return null;
    }
  };

  before(async () => {
    service = await startService();
    app = await startApp();
    await run("xdotool", ["mousemove", "10", "10"]);
    await waitFor(async () => (await app.calls()).some((c) => c.cmd === "ready"), { what: "ready" });
    // A PIN and a link: watching needs both.
    assert.ok((await app.invoke("lock_setup", { secret: PIN, touchId: false })).ok);
    await app.listen("linked");
    assert.ok((await app.invoke("link_start")).ok);
    await control("POST", "script", {
      method: "POST",
      path: "/api/desktop/device/token",
      json: { status: "ok", token: TOKEN, device: { name: "e2e" } },
    });
    await waitFor(async () => (await app.events("linked")).length > 0, { ms: PIN_MS, what: "linked" });
  });
  after(async () => {
    owner?.kill("SIGTERM");
    if (app) await app.quit();
    if (service) service.kill("SIGTERM");
  });

  it("keeps both switches in prefs.json", async () => {
    await app.emit("open", "settings");
    await waitFor(async () => (await setting("Watch my clipboard")) === false, { what: "the settings view" });
    assert.equal(prefsFile(), null, "nothing written before a change");

    await toggle("Watch my clipboard");
    await waitFor(() => prefsFile() === '{"clipboard":true,"calls":false}', { what: "clipboard on in prefs.json" });
    await toggle("Tell me about new");
    await waitFor(() => prefsFile() === '{"clipboard":true,"calls":true}', { what: "calls on in prefs.json" });
    await toggle("Tell me about new");
    await waitFor(() => prefsFile() === '{"clipboard":true,"calls":false}', { what: "calls off in prefs.json" });
    assert.deepEqual((await app.invoke("status")).value.prefs, { calls: false, clipboard: true });

    // A view built anew shows what the core keeps.
    await app.emit("open", "chat");
    await app.emit("open", "settings");
    await waitFor(async () => (await setting("Watch my clipboard")) === true, { what: "the box still ticked" });
    assert.equal(await setting("Tell me about new"), false);
  });

  it("offers to scan an address copied in another program, once", async () => {
    await app.execute(`document.getElementById("close").click();`);
    owner = await ownClipboard(`  ${ADDRESS}\n`);
    const offer = "You copied a contract address (0x5290…9EE7). Scan it?";
    const bubble = () =>
      app.execute(
        `const b = document.getElementById("bubble");
         return b.hidden ? null : { text: b.querySelector(".text").textContent,
           buttons: [...b.querySelectorAll("button")].map((x) => x.textContent) };`,
      );
    const shown = await waitFor(async () => {
      const b = await bubble();
      return b?.text === offer ? b : null;
    }, { what: "the scan offer" });
    assert.deepEqual(shown.buttons, ["Scan", "Ignore"]);
    const checks = (await app.calls()).filter((c) => c.cmd === "clipboard_check").length;

    // Ignored, it is not offered again while the same address stays on the clipboard.
    await app.execute(`[...document.querySelectorAll("#bubble button")].find((b) => b.textContent === "Ignore").click();`);
    await waitFor(async () => (await app.calls()).filter((c) => c.cmd === "clipboard_check").length >= checks + 3, {
      what: "three more checks",
    });
    assert.equal(await bubble(), null);
  });
});
