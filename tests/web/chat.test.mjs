import assert from "node:assert/strict";
import { afterEach, beforeEach, mock, test } from "node:test";
import { FakeElement, install_document } from "./fake_dom.mjs";
import { fake_bridge, page_modules } from "./support.mjs";

// What the transcript needs of a document beyond the shared fake: removing the placeholder
// and reaching the last block.
function add_dom_pieces() {
  const proto = FakeElement.prototype;
  proto.remove ??= function () {
    this.parentNode?.children.splice(this.parentNode.children.indexOf(this), 1);
    this.parentNode = null;
  };
  proto.querySelector = function (sel) {
    if (sel !== "[data-empty]") return null;
    const walk = (el) => {
      for (const c of el.children) {
        if ("data-empty" in c.attributes) return c;
        const deeper = walk(c);
        if (deeper) return deeper;
      }
      return null;
    };
    return walk(this);
  };
  if (!("lastElementChild" in proto)) {
    Object.defineProperty(proto, "lastElementChild", { get() { return this.children.at(-1) ?? null; } });
  }
}

// Replies appear at once: the reveal has a test of its own.
globalThis.matchMedia = () => ({ matches: true });
const { bridge, chat, chat_log, state, start, ui_hooks, user_input } = await page_modules();
start.wire_ui();

let doc;
let hooks;
let shown;
const ctx = {
  get root() {
    return doc.getElementById("chat");
  },
  show_view: (v) => shown.push(v),
  error_text: async (e) => state.map_error(e, "quillmar.trade").text,
  busy: (op) => op,
};

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout", "setInterval"] });
  doc = install_document();
  add_dom_pieces();
  chat_log.ChatHistory.length = 0;
  shown = [];
  hooks = { wallet: [], scans: [] };
  ui_hooks.set_ui_hooks({
    open_panel: async () => {},
    refresh_view: () => {},
    show_wallet: async (entry) => hooks.wallet.push(entry),
    send_to_agent: () => {},
    scan_token: (...args) => hooks.scans.push(args),
  });
  const lock = { ...state.default_status().lock, setup: false, locked: false, live: true };
  state.page.status = { ...state.default_status(), linked: true, origin: "https://quillmar.trade", lock };
});
afterEach(() => mock.timers.reset());

const log = () => doc.getElementById("log");
const messages = () => log().children.map((m) => [m.className, m.textContent]);
// Lets the answer's timers and promises run out.
async function run(promise) {
  for (let i = 0; i < 20; i++) {
    await new Promise((r) => setImmediate(r));
    mock.timers.tick(300);
  }
  await promise;
}

test("local answers never reach the assistant and enter the history", async () => {
  const b = fake_bridge({ positions: { linked: true, open: [{ symbol: "PEPE", pnlPct: 12.46 }] } });
  bridge.set_bridge(b);
  const before = user_input.local_answer_count();
  const cases = [
    ["Hi Zimo!", null, null],
    ["help", "Things I can do without thinking too hard:", null],
    ["positions", "You've got 1 open position.\nBest: $PEPE +12.5%", "positions"],
    ["lock", "Locking up. 🔒", "lock_now"],
    ["shhh", "Going quiet. Say “resume” or use the tray to wake me.", "set_pause"],
    ["wake up", "I'm back! 🍌", "set_pause"],
    ["withdraw", "Opening your wallet — PIN first. 🔒", null],
    ["what's new?", "Nothing new since you opened me. 🍌", null],
  ];
  for (const [line, answer, cmd] of cases) {
    b.calls.length = 0;
    await run(chat.handle_input(ctx, line));
    const last = log().children.at(-1);
    assert.equal(last.className, "m zimo", line);
    const said = chat_log.ChatHistory.at(-1).text;
    if (answer !== null) assert.ok(said.startsWith(answer), `${line}: ${said}`);
    assert.ok(last.textContent.startsWith(said.split("\n")[0]), line);
    assert.deepEqual(b.names(), cmd ? [cmd] : [], line);
    assert.deepEqual(chat_log.ChatHistory.slice(-2).map((t) => t.role), ["user", "assistant"], line);
    assert.equal(chat_log.ChatHistory.at(-2).text, line);
  }
  assert.deepEqual(b.calls.filter((c) => c.cmd === "chat"), []);
  assert.equal(user_input.local_answer_count() - before, cases.length);
  assert.deepEqual(hooks.wallet, [{ section: "withdraw" }]);

  // The chips of the positions and alerts answers lead to their views.
  await run(chat.handle_input(ctx, "bags"));
  log().children.at(-1).find("chips").children[0].dispatch("click");
  assert.deepEqual(shown, ["positions"]);
});

test("a typed address is scanned with the line already shown", async () => {
  bridge.set_bridge(fake_bridge());
  const address = "0x" + "ab".repeat(20);
  await run(chat.handle_input(ctx, `scan ${address} on base`));
  assert.deepEqual(hooks.scans, [[address, "base", "typed", { said: true }]]);
  assert.deepEqual(messages(), [["m user", `scan ${address} on base`]]);
});

test("the assistant gets the last 12 turns and its reply is shown with its cards", async () => {
  const reply = {
    text: "**Sure.** Here:",
    proposals: [{ id: "p-1", intent: { side: "buy", symbol: "ABC", amount: 1, chain: "base", via: "bot" }, card: {} }, "junk"],
    perpProposals: [{ id: "x" }],
  };
  const b = fake_bridge({ chat: reply });
  bridge.set_bridge(b);
  for (let i = 0; i < 14; i++) chat_log.ChatHistory.push({ role: "user", text: `t${i}` });
  await run(chat.handle_input(ctx, "buy 1 ABC"));
  const sent = b.calls.find((c) => c.cmd === "chat").args;
  assert.equal(sent.focus, null);
  assert.equal(sent.messages.length, 12);
  assert.deepEqual(sent.messages.at(-1), { role: "user", text: "buy 1 ABC" });
  const answer = log().children.at(-1);
  assert.ok(answer.textContent.startsWith("Sure. Here:"));
  assert.equal(answer.all("b")[0].textContent, "Sure.");
  assert.equal(answer.children.filter((c) => c.className === "card").length, 1);
  assert.ok(answer.textContent.endsWith("📈 Perps proposals are confirmed in the Marlode or the bot."));
  assert.deepEqual(chat_log.ChatHistory.at(-1), { role: "assistant", text: "**Sure.** Here:" });
});

test("a reply that is no object shows (no reply)", async () => {
  bridge.set_bridge(fake_bridge({ chat: null }));
  await run(chat.handle_input(ctx, "tell me about ABC"));
  assert.equal(log().children.at(-1).textContent, "(no reply)");
  assert.deepEqual(chat_log.ChatHistory.at(-1), { role: "assistant", text: "" });
});

test("failures: Retry only where trying again can help", async () => {
  const cases = [
    ["E_NET", "⚠️ Can't reach quillmar.trade — check your connection and try again.", true],
    ["E_SERVER", "⚠️ quillmar.trade is having a moment — try again in a minute.", true],
    ["the agent is busy", "⚠️ the agent is busy", true],
    ["E_LOCKED", "⚠️ Zimo is locked — unlock her first.", false],
  ];
  for (const [error, text, retry] of cases) {
    let fail = true;
    const b = fake_bridge({
      chat: () => {
        if (fail) throw error;
        return { text: "back" };
      },
    });
    bridge.set_bridge(b);
    chat_log.ChatHistory.length = 0;
    await run(chat.handle_input(ctx, "research ABC"));
    const message = log().children.at(-1);
    assert.equal(message.className, "m zimo err", error);
    assert.ok(message.textContent.startsWith(text), message.textContent);
    const button = message.all("button")[0];
    assert.equal(button?.textContent === "Retry", retry, error);
    // Nothing went into the history: the user's turn stays last and a retry sends it again.
    assert.deepEqual(chat_log.ChatHistory, [{ role: "user", text: "research ABC" }]);
    if (!retry) continue;
    fail = false;
    button.dispatch("click");
    await run(Promise.resolve());
    assert.equal(message.className, "m zimo");
    assert.equal(message.textContent, "back");
    assert.deepEqual(b.calls.map((c) => c.args.messages), [
      [{ role: "user", text: "research ABC" }],
      [{ role: "user", text: "research ABC" }],
    ]);
  }
});

test("the placeholder stands until the first message", () => {
  chat.chat_placeholder();
  assert.equal(log().children.length, 1);
  assert.ok(log().textContent.includes("Trades always wait for your confirm."));
  chat_log.add_message("user", "x".repeat(2500));
  assert.deepEqual(messages(), [["m user", "x".repeat(2000)]]);
});
