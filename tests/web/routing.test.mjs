import assert from "node:assert/strict";
import { test } from "node:test";
import { page_modules } from "./support.mjs";

const { panel, state } = await page_modules();

function lock({ setup = false, locked = false, live = true, gateViews = false } = {}) {
  const s = state.default_status().lock;
  return { ...s, setup, locked, live, policy: { ...s.policy, gateViews } };
}

const ALL = ["chat", "alerts", "positions", "wallet", "settings", "connect", "lock", "setup", "nonsense"];

test("route_view: during setup only the setup view shows", () => {
  for (const linked of [true, false]) {
    for (const asked of ALL) {
      assert.equal(panel.route_view(asked, linked, lock({ setup: true, locked: true })), "setup");
    }
  }
});

test("route_view: a locked page shows chat, alerts and positions only with the token live and views not gated", () => {
  const open = { chat: "chat", alerts: "alerts", positions: "positions" };
  for (const asked of ALL) {
    const want = open[asked] ?? "lock";
    assert.equal(panel.route_view(asked, true, lock({ locked: true })), want, asked);
    assert.equal(panel.route_view(asked, true, lock({ locked: true, gateViews: true })), "lock", asked);
    assert.equal(panel.route_view(asked, true, lock({ locked: true, live: false })), "lock", asked);
  }
});

test("route_view: linked and unlocked, unknown and login views fall back to chat", () => {
  const cases = {
    chat: "chat",
    alerts: "alerts",
    positions: "positions",
    wallet: "wallet",
    settings: "settings",
    connect: "connect",
    lock: "chat",
    setup: "chat",
    nonsense: "chat",
  };
  for (const [asked, want] of Object.entries(cases)) {
    assert.equal(panel.route_view(asked, true, lock()), want, asked);
  }
});

test("route_view: not linked shows connect unless settings was asked", () => {
  for (const asked of ALL) {
    const want = asked === "settings" ? "settings" : "connect";
    assert.equal(panel.route_view(asked, false, lock()), want, asked);
  }
});
