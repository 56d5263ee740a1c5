import assert from "node:assert/strict";
import { test } from "node:test";
import { near, page_modules } from "./support.mjs";

const { typing, markdown } = await page_modules();

test("typing_schedule: pace, pauses where a sentence breaks, the cap", () => {
  // 45 cps by default; the stop pauses only before a blank, a line feed or the end.
  const s = typing.typing_schedule("a. b.c\nd,");
  const base = 1000 / 45;
  const steps = s.map((t, i) => t - (s[i - 1] ?? 0));
  const extra = steps.map((d) => Math.round(d - base));
  assert.deepEqual(extra, [0, 180, 0, 0, 0, 0, 120, 0, 70]);

  assert.ok(near(typing.typing_schedule("ab", { cps: 100 })[1], 2000 / 60));
  assert.ok(near(typing.typing_schedule("ab", { cps: 1 })[1], 2000 / 30));
  // Code points, not UTF-16 units: an emoji is one step.
  assert.equal(typing.typing_schedule("🍌x").length, 2);

  const long = typing.typing_schedule("x".repeat(10_000));
  assert.ok(near(long.at(-1), 3500, 1e-6));
  assert.ok(near(typing.typing_schedule("x".repeat(1000), { maxMs: 1000 }).at(-1), 1000, 1e-6));
  assert.deepEqual(typing.typing_schedule(""), []);
});

test("visible_count bisects the schedule", () => {
  const s = [10, 20, 20, 35];
  const cases = [[0, 0], [9.9, 0], [10, 1], [20, 3], [34, 3], [35, 4], [1e9, 4]];
  for (const [elapsed, count] of cases) assert.equal(typing.visible_count(s, elapsed), count, String(elapsed));
});

test("a half-typed span hides its opening marker", () => {
  const cases = [
    ["plain", "plain"],
    ["a **bo", "a "],
    ["a **bold** b", "a **bold** b"],
    ["a **bold** and `co", "a **bold** and "],
    ["**x** `y` **z", "**x** `y` "],
    ["`a **b", ""], // bold is cut first, then the lone backtick
  ];
  for (const [prefix, shown] of cases) assert.equal(typing.without_unpaired_markers(prefix), shown, prefix);
});

test("markdown: bullets, headings and spans stay text", () => {
  const lines = markdown.markdown_lines(
    "# Title\n - one **big** `x`\n•\ttwo\n*not a bullet*\n<b>hi</b> **\u202Eevil**",
  );
  assert.deepEqual(lines, [
    { bullet: false, spans: [{ kind: "text", text: "Title" }] },
    {
      bullet: true,
      spans: [
        { kind: "text", text: "one " },
        { kind: "bold", text: "big" },
        { kind: "text", text: " " },
        { kind: "code", text: "x" },
      ],
    },
    { bullet: true, spans: [{ kind: "text", text: "two" }] },
    { bullet: false, spans: [{ kind: "text", text: "*not a bullet*" }] },
    {
      bullet: false,
      spans: [
        { kind: "text", text: "<b>hi</b> " },
        { kind: "bold", text: "evil" },
      ],
    },
  ]);
  assert.deepEqual(markdown.markdown_spans("****"), [{ kind: "text", text: "****" }]);
  const long = markdown.markdown_lines("y".repeat(10_000));
  assert.equal(long[0].spans[0].text.length, 4000);
});
