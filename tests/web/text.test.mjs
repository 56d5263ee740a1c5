import assert from "node:assert/strict";
import { test } from "node:test";
import { page_modules } from "./support.mjs";

const { text } = await page_modules();

test("clean_text removes controls and direction overrides, keeps tab and line feed", () => {
  const dirty = "a\u0000b\u0008c\td\ne\rf\u001bg\u007fh\u202ai\u202ej\u2066k\u2069l\u200dm";
  assert.equal(text.clean_text(dirty), "abc\td\nefghijkl\u200dm");
});

test("clean_text cuts by characters and never splits an emoji", () => {
  const cases = [
    // [input, limit, expected]
    ["hello", 3, "hel"],
    ["hello", 5, "hello"],
    ["ab🍌", 3, "ab🍌"],
    ["ab🍌cd", 3, "ab🍌"],
    ["ab🍌cd", 2, "ab"],
    ["🍌🍌🍌", 2, "🍌🍌"],
    // Controls are gone before counting.
    ["\u0001\u0002abc", 2, "ab"],
    // A lone surrogate counts as one character and is kept as it came.
    ["a\ud83cbc", 2, "a\ud83c"],
    ["", 10, ""],
  ];
  for (const [input, limit, want] of cases) {
    assert.equal(text.clean_text(input, limit), want, JSON.stringify([input, limit]));
  }
  const long = "🍌".repeat(700);
  const cut = text.clean_text(long, 600);
  assert.equal([...cut].length, 600);
  assert.ok(!/[\ud800-\udbff]$/.test(cut), "ends in a whole emoji");
});

test("clean_text keeps 4000 characters by default", () => {
  assert.equal(text.clean_text("x".repeat(5000)).length, 4000);
});
