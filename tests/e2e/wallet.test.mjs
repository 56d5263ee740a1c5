// The wallet in the real app against the fake service: enable the desktop's key, open the
// wallet with the PIN (the service checks the signature), see the balances with a deposit QR
// code, and withdraw through the core's own confirmation window, answered from the keyboard.

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { control, run, startApp, startService, waitFor } from "./app.mjs";
import { answerDialog } from "./wallet_dialog.mjs";

const PIN = "4826";
const TOKEN = "zdt" + "w".repeat(43);
const PIN_MS = 20000;
const DEPOSIT = "0x52908400098527886E0F7030069857D2E4169EE7";

const requestsTo = async (path) => (await control("GET", "requests")).filter((r) => r.path === path);

describe("the wallet", () => {
  let service;
  let app;

  const walletText = () => app.execute(`return document.getElementById("wallet").innerText;`);
  const waitText = (text, ms = 10000) =>
    waitFor(async () => (await walletText()).includes(text), { ms, what: `"${text}" in the wallet` }).catch(async (e) => {
      e.message += `\n--- the wallet shows ---\n${await walletText()}`;
      throw e;
    });
  // Presses the wallet view's button with this label.
  const press = (label) =>
    app.execute(
      `const b = [...document.querySelectorAll("#wallet button")].find((b) => b.textContent === arguments[0]);
       if (!b) throw new Error("no button " + arguments[0]);
       b.click();`,
      [label],
    );
  // Every text the view's status lines take, however late the test reads them, also one that
  // is shown just before the view is drawn anew.
  const watchStatus = () =>
    app.execute(
      `const seen = (window.__wallet_status = []);
       new MutationObserver((records) => {
         for (const r of records) {
           const line = r.target.closest?.("[role=status]") ?? r.target.parentElement?.closest("[role=status]");
           if (line && line.textContent && seen.at(-1) !== line.textContent) seen.push(line.textContent);
         }
       }).observe(document.getElementById("wallet"), { subtree: true, childList: true, characterData: true });`,
    );
  const statusSeen = () => app.execute(`return window.__wallet_status;`);

  before(async () => {
    service = await startService();
    app = await startApp();
    await run("xdotool", ["mousemove", "10", "10"]);
    await waitFor(async () => (await app.calls()).some((c) => c.cmd === "ready"), { what: "ready" });

    // A PIN, then a link by the device code the service approves at once.
    await app.emit("open", "chat");
    await waitFor(() => app.execute(`return !document.getElementById("setup").hidden;`), { what: "setup" });
    await app.execute(
      `const inputs = document.querySelectorAll("#setup input.pin");
       for (const i of inputs) i.value = arguments[0];
       document.querySelector("#setup button[type=submit]").click();`,
      [PIN],
    );
    await waitFor(() => app.execute(`return !document.getElementById("connect").hidden;`), {
      ms: PIN_MS,
      what: "connect",
    });
    await control("POST", "script", {
      path: "/api/desktop/device/token",
      json: { status: "ok", token: TOKEN, device: { name: "e2e" } },
    });
    await app.execute(`document.querySelector("#connect button.primary").click();`);
    await waitFor(async () => (await app.invoke("status")).value.linked, { ms: 15000, what: "linked" });
    // The page turns to the chat once it has heard of the link.
    await waitFor(() => app.execute(`return !document.getElementById("chat").hidden;`), { what: "the chat" });
  });

  after(async () => {
    if (app) await app.quit();
    if (service) service.kill("SIGTERM");
  });

  it("enables the desktop's wallet key, then asks for the PIN", async () => {
    await app.execute(`document.querySelector('#tabs [data-tab="wallet"]').click();`);
    await waitText("💼 Wallet controls");
    await press("Enable wallet controls");
    await waitText("🔒 Wallet — PIN required");
    const [enable] = await requestsTo("/api/desktop/wallet/enable");
    const pubkey = JSON.parse(enable.body).pubkey;
    assert.match(pubkey, /^[A-Za-z0-9+/]{43}=$/);
    assert.equal(await app.execute(`return document.activeElement === document.querySelector("#wallet input.pin");`), true);
  });

  it("opens with the PIN through a step-up the service verified, and shows a deposit QR code", async () => {
    await app.execute(
      `const input = document.querySelector("#wallet input.pin");
       input.value = arguments[0];
       document.querySelector("#wallet button[type=submit]").click();`,
      [PIN],
    );
    await waitText("Main · default", PIN_MS);
    const [stepup] = await requestsTo("/api/desktop/wallet/stepup");
    assert.equal(JSON.parse(stepup.body).sig.length, 88);
    assert.match(await walletText(), /0\.5 ETH/);
    assert.match(await walletText(), /No wallet yet — create one in the bot\./);

    await press("QR");
    const qr = await app.execute(
      `const c = document.querySelector("#wallet canvas.qr");
       return c && { w: c.width, h: c.height, label: c.getAttribute("aria-label"),
                     shown: c.getBoundingClientRect().width };`,
    );
    assert.deepEqual(qr, { w: 148, h: 148, label: `QR code for ${DEPOSIT}`, shown: 148 });
  });

  it("withdraws only after Continue in the core's confirmation window", async () => {
    await press("Withdraw");
    await waitText("Sends from your default wallet on that chain.");
    await watchStatus();
    const fill = () =>
      app.execute(
        `const form = document.querySelector("#wallet form");
         form.querySelector('input[placeholder="Destination address"]').value = "  " + arguments[0] + " ";
         form.querySelector('input[placeholder="Amount"]').value = "0.01";
         form.querySelector("button[type=submit]").click();`,
        [DEPOSIT],
      );

    const told = async (e) => {
      e.message += `; the wallet said ${JSON.stringify(await statusSeen())}: ${await walletText()}\n--- app ---\n${app.log.slice(-3000)}`;
      throw e;
    };
    await fill();
    await answerDialog("Confirm withdrawal", ["Escape"]).catch(told);
    await waitFor(async () => (await statusSeen()).includes("Not sent."), { what: "Not sent." });
    assert.equal((await requestsTo("/api/desktop/wallet/withdraw")).length, 0);

    await fill();
    await answerDialog("Confirm withdrawal", ["Tab", "Return"]).catch(told);
    await waitFor(async () => (await statusSeen()).some((t) => t.startsWith("✅ Sent")), {
      ms: 15000,
      what: "the sent line",
    }).catch(told);
    const [withdraw] = await requestsTo("/api/desktop/wallet/withdraw");
    assert.deepEqual(JSON.parse(withdraw.body), { amount: 0.01, chain: "base", to: DEPOSIT });
    assert.ok((await statusSeen()).includes("📲 Approve 0.01 ETH in @quillmarbot — 2:00 left."), String(await statusSeen()));
    assert.ok((await requestsTo("/api/desktop/wallet/withdraw-status")).length >= 1);
  });

  it("sent the step-up token on the wallet's actions and nowhere else", async () => {
    const requests = await control("GET", "requests");
    const actions = new Set(["overview", "withdraw", "withdraw-status"].map((a) => `/api/desktop/wallet/${a}`));
    let with_token = 0;
    for (const r of requests) {
      if (actions.has(r.path)) {
        assert.match(r.headers["x-zimo-stepup"] ?? "", /^zstp_[a-z0-9]{43}$/, r.path);
        with_token += 1;
      } else {
        assert.equal(r.headers["x-zimo-stepup"], undefined, r.path);
      }
    }
    assert.ok(with_token >= 3);
  });

  it("asks for the PIN again after the view was left", async () => {
    await app.execute(`document.querySelector('#tabs [data-tab="chat"]').click();`);
    await waitFor(async () => (await app.calls()).some((c) => c.cmd === "wallet_close"), { what: "wallet_close" });
    await app.execute(`document.querySelector('#tabs [data-tab="wallet"]').click();`);
    await waitText("🔒 Wallet — PIN required");
  });

  it("met no content-security-policy violation and no uncaught error", async () => {
    assert.deepEqual(await app.pageFaults(), { csp: [], errors: [] });
  });
});
