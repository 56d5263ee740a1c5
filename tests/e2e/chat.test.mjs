// Chat and a trade confirmation in the real app: a typed line reaches the assistant, its reply
// and proposal card appear, and the card's Confirm goes through the PIN and the real native
// dialog, answered from the keyboard and through the accessibility bus.

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { control, run, startApp, startService, waitFor } from "./app.mjs";
import { answerDialog, dialogEnv, dialogShown, waitForDialog } from "./dialog.mjs";

const PIN = "4826";
const TOKEN = "zdt" + "k".repeat(43);
const ID = "p-e2e-buy-0001";
// The PIN check is one Argon2id derivation; on a busy machine it takes a few seconds.
const PIN_MS = 20000;

const REPLY = {
  text: "Here's a **buy** for you:",
  proposals: [
    {
      id: ID,
      needsOverride: false,
      intent: { side: "buy", chain: "solana", symbol: "ABC", token: "So1anaToken1111", amount: 0.5, via: "bot" },
      card: { verdict: "green", verdictReason: "liquidity locked", amountUsd: 80 },
    },
  ],
};

describe("chat and trade confirmation", () => {
  let service;
  let app;

  const card = (what) =>
    app.execute(
      `const card = document.querySelector("#log .card");
       if (!card) return null;
       const [confirm, cancel] = card.querySelectorAll(".actions button");
       const pin = card.querySelector(".pinrow");
       return {
         text: card.querySelector(".h").textContent,
         status: card.lastElementChild.textContent,
         confirm: { hidden: confirm.hidden, disabled: confirm.disabled, label: confirm.textContent },
         cancel: { disabled: cancel.disabled },
         pin: { hidden: pin.hidden, disabled: pin.querySelector("button").disabled },
       }[arguments[0]] ?? null;`,
      [what],
    );
  const proposalRequests = async () =>
    (await control("GET", "requests")).filter((r) => r.path === `/api/desktop/proposals/${ID}`);
  const pressConfirm = () => app.execute(`document.querySelector("#log .card .actions button").click();`);
  const submitPin = () =>
    app.execute(
      `const row = document.querySelector("#log .card .pinrow");
       row.querySelector("input").value = arguments[0];
       row.querySelector("button").click();`,
      [PIN],
    );

  before(async () => {
    service = await startService();
    app = await startApp({ env: dialogEnv });
    await run("xdotool", ["mousemove", "10", "10"]);
    // A PIN and a link, through the page's own bridge: not what is tested here.
    for (const [cmd, args] of [["lock_setup", { secret: PIN, touchId: false }], ["link_start", {}]]) {
      const r = await app.invoke(cmd, args);
      assert.ok(r.ok, `${cmd}: ${r.error}`);
    }
    await control("POST", "script", {
      method: "POST",
      path: "/api/desktop/device/token",
      json: { status: "ok", token: TOKEN, device: { name: "e2e" } },
    });
    await waitFor(async () => (await app.invoke("status")).value.linked, { ms: 15000, what: "linked" });
  });
  after(async () => {
    if (app) await app.quit();
    if (service) service.kill("SIGTERM");
  });

  it("sends a typed line to the assistant and shows its reply and proposal card", async () => {
    await control("POST", "script", { method: "POST", path: "/api/desktop/chat", json: REPLY });
    await app.emit("open", "chat");
    await waitFor(() => app.execute(`return document.activeElement?.id === "msg" && document.hasFocus();`), {
      what: "the message input focused",
    });
    await run("xdotool", ["type", "--delay", "15", "buy 0.5 SOL of $ABC"]);
    await app.key("Return");

    await waitFor(() => card("text"), { ms: 15000, what: "the proposal card" });
    assert.equal(await card("text"), "BUY $ABCGREEN");
    const transcript = await app.execute(
      `return [...document.querySelectorAll("#log .m")].map((m) => [m.className, m.firstChild?.textContent ?? ""]);`,
    );
    assert.deepEqual(transcript[0], ["m user", "buy 0.5 SOL of $ABC"]);
    assert.equal(await app.execute(`return document.getElementById("msg").value;`), "");

    const sent = (await control("GET", "requests")).filter((r) => r.path === "/api/desktop/chat");
    assert.equal(sent.length, 1);
    assert.deepEqual(JSON.parse(sent[0].body), {
      focus: null,
      messages: [{ role: "user", text: "buy 0.5 SOL of $ABC" }],
    });
    await waitFor(
      async () => (await app.execute(`return document.querySelector("#log .m.zimo").innerText;`)).startsWith("Here's a buy for you:"),
      { what: "the typed reply" },
    );
  });

  it("asks for the PIN, then shows the native dialog; declining sends nothing", async () => {
    await pressConfirm();
    assert.equal((await card("pin")).hidden, false);
    assert.equal(await card("status"), "Enter your PIN for this trade.");
    await submitPin();

    const dialog = await waitForDialog("Confirm trade", { ms: PIN_MS });
    assert.deepEqual([...dialog.buttons].sort(), ["Buy now", "Cancel"]);
    await answerDialog("Confirm trade", "Cancel", { via: "atspi" });

    await waitFor(async () => (await card("status")) === "Not confirmed — nothing was sent.", {
      what: "the declined card",
    });
    assert.deepEqual(await card("confirm"), { hidden: false, disabled: false, label: "Confirm…" });
    assert.deepEqual(await card("pin"), { hidden: true, disabled: false });
    assert.deepEqual(await proposalRequests(), []);
  });

  it("confirms when the dialog is accepted, and the card shows the outcome", async () => {
    await pressConfirm();
    await submitPin();
    await waitForDialog("Confirm trade", { ms: PIN_MS });
    // From the keyboard: Cancel has the focus first, so this takes a Tab.
    await answerDialog("Confirm trade", "Buy now");

    await waitFor(async () => (await proposalRequests()).length === 1, { what: "the confirmation" });
    const [request] = await proposalRequests();
    assert.deepEqual(JSON.parse(request.body), { action: "confirm" });
    assert.equal(request.headers.authorization, `Bearer ${TOKEN}`);
    await waitFor(async () => (await card("status")).startsWith("✅ "), { what: "the confirmed card" });
    assert.equal((await card("confirm")).disabled, true);
    assert.equal((await card("cancel")).disabled, true);
    assert.equal(await dialogShown("Confirm trade"), null);
  });
});
