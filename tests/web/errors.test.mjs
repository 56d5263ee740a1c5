import assert from "node:assert/strict";
import { test } from "node:test";
import { page_modules } from "./support.mjs";

const { state } = await page_modules();
const HOST = "quillmar.trade";

test("map_error reads every error string of the core", () => {
  const cases = [
    ["E_LOCKED", "locked", "Zimo is locked — unlock her first."],
    ["E_SETUP", "setup", "Set a PIN first."],
    ["E_NEED_PIN", "needPin", "Enter your PIN to confirm."],
    ["E_WALLET_LOCKED", "locked", "Your wallet locked again — PIN to reopen."],
    ["E_NET", "net", "Can't reach quillmar.trade — check your connection and try again."],
    ["E_SERVER", "server", "quillmar.trade is having a moment — try again in a minute."],
    [
      "E_WIPED",
      "wiped",
      "Too many wrong PINs — Zimo wiped her saved login. Set a new PIN and connect again.",
    ],
    ["E_WRONG 1 0", "wrong", "Wrong PIN. 1 try left before Zimo wipes her login.", 0],
    [
      "E_WRONG 0 30000",
      "wrong",
      "Wrong PIN. 0 tries left before Zimo wipes her login · wait 30s.",
      30000,
    ],
    [
      "E_WRONG 6 65000",
      "wrong",
      "Wrong PIN. 6 tries left before Zimo wipes her login · wait 2 min.",
      65000,
    ],
    ["E_WAIT 20000", "wait", "Too many wrong PINs — try again in 20s.", 20000],
    // Without both runs of digits the codes are not recognised.
    ["E_WRONG 3", "other", "E_WRONG 3"],
    ["E_WAIT", "other", "E_WAIT"],
    ["E_WRONG 3 10 ", "other", "E_WRONG 3 10 "],
    ["E_LOCKED ", "other", "E_LOCKED "],
    ["e_locked", "other", "e_locked"],
    ["Error: x", "other", "x"],
    ["Error:   spaced out", "other", "spaced out"],
    ["not connected — press Connect first", "other", "not connected — press Connect first"],
    ["toString", "other", "toString"],
    [null, "other", ""],
    [undefined, "other", ""],
  ];
  for (const [error, code, text, waitMs] of cases) {
    const got = state.map_error(error, HOST);
    assert.equal(got.code, code, `code of ${error}`);
    assert.equal(got.text, text, `text of ${error}`);
    assert.equal(got.waitMs, waitMs, `waitMs of ${error}`);
  }
});

test("map_error names the host of the core's origin", () => {
  state.page.status.origin = "https://service.example:8443";
  try {
    assert.equal(state.map_error("E_SERVER").text, "service.example is having a moment — try again in a minute.");
  } finally {
    state.page.status.origin = "";
  }
  assert.match(state.map_error("E_NET").text, /^Can't reach quillmar\.trade /);
});

test("format_wait rounds up to seconds, minutes, then hours", () => {
  const cases = [
    [0, "0s"],
    [1, "1s"],
    [59_000, "59s"],
    [59_001, "1 min"],
    [61_000, "2 min"],
    [3_540_000, "59 min"],
    [3_540_001, "1 h"],
    [3_600_001, "2 h"],
  ];
  for (const [ms, text] of cases) assert.equal(state.format_wait(ms), text, `${ms} ms`);
});

test("conn_text tells the live line and the retry", () => {
  assert.equal(state.conn_text(true, 30, HOST), "● Live — new alerts arrive within about 10 seconds.");
  assert.equal(state.conn_text(false, 20, HOST), "Can't reach quillmar.trade — retrying in 20s…");
  assert.equal(state.conn_text(false, 0, HOST), "Can't reach quillmar.trade — retrying…");
  assert.equal(state.conn_text(false, undefined, HOST), "Can't reach quillmar.trade — retrying…");
});
