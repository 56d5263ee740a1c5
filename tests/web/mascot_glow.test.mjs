// The outline and halo under the mascot follow the picture it shows, the outfit included. A file
// of its own: the clock starts once per page, and here it starts under mocked timers.
import assert from "node:assert/strict";
import { mock, test } from "node:test";
import { install_document } from "./fake_dom.mjs";
import { page_modules } from "./support.mjs";

const { mascot } = await page_modules();

// A canvas whose content is a text: fills append themselves, an image drawn appends the content
// of its source with the shadow it was drawn with, a clear empties it.
function fake_canvas() {
  const c = { id: "", width: 0, height: 0, style: { transform: "" }, content: "" };
  const ctx = { canvas: c, fillStyle: "", shadowBlur: 0, shadowColor: "", shadowOffsetX: 0, shadowOffsetY: 0 };
  ctx.clearRect = () => (c.content = "");
  ctx.fillRect = (x, y, w, h) => (c.content += `${ctx.fillStyle}@${x},${y},${w},${h};`);
  ctx.drawImage = (src) => (c.content += `[${ctx.shadowColor}/${ctx.shadowBlur}:${src.content}]`);
  c.getContext = () => ctx;
  c.setAttribute = () => {};
  c.addEventListener = () => {};
  c.before = (e) => (c.glow = e);
  return c;
}

test("a new outfit renders the halo from the new picture", () => {
  const doc = install_document();
  doc.documentElement = { dataset: {} };
  doc.createElement = () => fake_canvas();
  mock.timers.enable({ apis: ["setTimeout", "Date"], now: 1_000_000 });
  try {
    const canvas = fake_canvas();
    canvas.width = 80;
    canvas.height = 120;
    mascot.start_mascot(canvas);
    const glow = canvas.glow;
    const before = { picture: canvas.content, glow: glow.content };
    assert.ok(before.glow.includes(before.picture), "the halo is rendered from the picture shown");

    mascot.set_outfit({ hat: "cap" });
    mock.timers.tick(180);
    assert.notEqual(canvas.content, before.picture, "the cap is drawn");
    assert.ok(glow.content.includes(canvas.content), "the halo is rendered from the capped picture");

    // Back to the first outfit: the halo is the first picture's again.
    mascot.set_outfit({});
    mock.timers.tick(180);
    assert.equal(canvas.content, before.picture);
    assert.equal(glow.content, before.glow);
  } finally {
    mock.timers.reset();
  }
});
