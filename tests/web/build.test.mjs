import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");

test("the build writes three assets, the table of them and the script's CSP hash", (t) => {
  const out = mkdtempSync(join(tmpdir(), "zimo-dist-"));
  t.after(() => rmSync(out, { recursive: true, force: true }));
  execFileSync(process.execPath, [join(root, "web", "build.mjs"), out], { stdio: "pipe" });

  const manifest = JSON.parse(readFileSync(join(out, "manifest.json"), "utf8"));
  const paths = Object.keys(manifest.files);
  assert.equal(paths.length, 3);
  assert.equal(manifest.files["/index.html"], "index.html");
  const script = paths.find((p) => /^\/assets\/index-[\w-]{8}\.js$/.test(p));
  const style = paths.find((p) => /^\/assets\/index-[\w-]{8}\.css$/.test(p));
  assert.ok(script && style, paths.join(" "));
  for (const p of paths) assert.equal(manifest.files[p], p.slice(1));
  assert.deepEqual(readdirSync(join(out, "assets")).sort(), [script, style].map((p) => p.slice(8)).sort());

  const bytes = readFileSync(join(out, manifest.files[script]));
  const digest = createHash("sha256").update(bytes).digest("base64");
  assert.equal(manifest.scriptHash, `'sha256-${digest}'`);
  assert.equal(manifest.scriptHash.length, 53);

  const html = readFileSync(join(out, "index.html"), "utf8");
  assert.ok(html.includes(`<script type="module" src="${script}"></script>`));
  assert.ok(html.includes(`<link rel="stylesheet" href="${style}" />`));
  assert.equal((html.match(/<script/g) ?? []).length, 1, "one script, loaded by its path");
  assert.doesNotMatch(html, /<style|\sstyle=|\son[a-z]+=/i, "no inline style or handler");
});

test("the page's sources never write markup or inline style", () => {
  const src = join(root, "web", "src");
  const forbidden = /innerHTML|outerHTML|insertAdjacentHTML|document\.write|setAttribute\(\s*["']style|\beval\(|new Function\(/;
  for (const file of readdirSync(src)) {
    const text = readFileSync(join(src, file), "utf8");
    assert.doesNotMatch(text, forbidden, file);
  }
});
