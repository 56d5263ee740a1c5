import assert from "node:assert/strict";
import { test } from "node:test";
import { page_modules } from "./support.mjs";

const { intent } = await page_modules();
const EVM = "0x" + "a1".repeat(20);
const SOL = "7EcDhSYGxXyscszYEp35KHN8vvw3svAuLKTzXwCFLtV";

test("parse_intent: the rules in their order", () => {
  const ai = (why) => ({ kind: "ai", why });
  const talk = (topic) => ({ kind: "smalltalk", topic });
  const cases = [
    ["", talk("ack")],
    ["🍌", talk("ack")],
    ["?!", talk("ack")],
    ["Hi Zimo!", talk("hi")],
    ["  hey   ", talk("hi")],
    ["thank you zimo", talk("thanks")],
    ["GM", talk("gm")],
    ["good night.", talk("gn")],
    ["see ya", talk("bye")],
    ["got it 🍌", talk("ack")],
    ["how r u doing?", talk("how")],
    ["how are you today", ai("freeform")],
    // research words win over trade words and over the fixed lines
    ["tell me about $PEPE", ai("explicit")],
    ["Look it up", ai("explicit")],
    ["lookup " + EVM, ai("explicit")],
    ["why did it dump?", ai("explicit")],
    ["should I buy, what do you think", ai("explicit")],
    ["is this a rug", ai("explicit")],
    ["analyse my bags", ai("explicit")],
    ["buy 0.05 HYPE of $ZIMO", ai("trade")],
    ["set a tp at 2x", ai("trade")],
    ["take profit", ai("trade")],
    ["buy " + EVM, ai("trade")],
    ["show me what to buy", ai("freeform")],
    ["however, sell", ai("freeform")],
    ["buyback", ai("freeform")],
    // addresses
    ["scan " + EVM + " on base", { kind: "scan", address: EVM, chain: "base" }],
    [EVM, { kind: "scan", address: EVM }],
    ["  Check " + SOL + " SOL ", { kind: "scan", address: SOL, chain: "sol" }],
    [SOL + " on Robinhood Chain", { kind: "scan", address: SOL, chain: "robinhood chain" }],
    [EVM + " please", ai("freeform")],
    [EVM + "a", ai("freeform")],
    ["scan " + EVM + " on polygon", ai("freeform")],
    // fixed lines
    ["positions", { kind: "positions" }],
    ["Show me my bags", { kind: "positions" }],
    ["p & l", { kind: "positions" }],
    ["p&l", { kind: "positions" }],
    ["how are my bags doing?", { kind: "positions" }],
    ["what's new?", { kind: "alerts" }],
    ["whats new", { kind: "alerts" }],
    ["catch me up", { kind: "alerts" }],
    ["show my alerts", { kind: "alerts" }],
    ["open my wallet", { kind: "wallet" }],
    ["balances", { kind: "wallet" }],
    ["deposit address", { kind: "wallet", section: "deposit" }],
    ["withdraw", { kind: "wallet", section: "withdraw" }],
    ["bridge", { kind: "wallet", section: "bridge" }],
    ["presets", { kind: "wallet", section: "settings" }],
    ["lock it", { kind: "lock" }],
    ["shh", { kind: "pause" }],
    ["shhhh", { kind: "pause" }],
    ["sh", ai("freeform")],
    ["be quiet!", { kind: "pause" }],
    ["wake up", { kind: "resume" }],
    ["what can you do?", { kind: "help" }],
    ["positions please", ai("freeform")],
  ];
  for (const [line, want] of cases) assert.deepEqual(intent.parse_intent(line), want, line);
});

test("normalize_line folds punctuation, the banana and blanks", () => {
  assert.equal(intent.normalize_line("  Hey!!🍌🍌 ZIMO...\n\tok "), "hey zimo ok");
});
