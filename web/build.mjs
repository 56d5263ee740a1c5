// Builds the page into dist/ (or the directory given as the one argument): one script bundle and one style sheet, both named by a hash of
// their content, the document that loads them, and manifest.json with the asset table and the
// script's CSP hash that the native side embeds.

import { createHash } from "node:crypto";
import { mkdir, readFile, rm, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const web = join(root, "web");
const dist = process.argv[2] ?? join(root, "dist");

// The engine is WebKitGTK 4.1; these targets keep the bundle free of syntax it may lack.
const target = ["es2021", "safari15"];

function content_name(stem, ext, bytes) {
  const digest = createHash("sha256").update(bytes).digest("base64url").slice(0, 8);
  return `${stem}-${digest}.${ext}`;
}

async function bundle(entry) {
  const result = await esbuild.build({
    entryPoints: [entry],
    bundle: true,
    format: "esm",
    target,
    minify: true,
    legalComments: "none",
    charset: "utf8",
    write: false,
    logLevel: "warning",
  });
  const [out] = result.outputFiles;
  return Buffer.from(out.contents);
}

const script = await bundle(join(web, "src", "main.ts"));
const style = await bundle(join(web, "src", "style.css"));
const script_name = content_name("index", "js", script);
const style_name = content_name("index", "css", style);

const template = await readFile(join(web, "index.html"), "utf8");
const html = template
  .replace("{{script}}", `/assets/${script_name}`)
  .replace("{{style}}", `/assets/${style_name}`);
if (html.includes("{{")) throw new Error("index.html has a placeholder the build does not fill");
if (/<script(?![^>]*\bsrc=)/i.test(html) || /<style|\sstyle=/i.test(html)) {
  throw new Error("index.html may hold no inline script or style");
}

await rm(dist, { recursive: true, force: true });
await mkdir(join(dist, "assets"), { recursive: true });
await writeFile(join(dist, "index.html"), html);
await writeFile(join(dist, "assets", script_name), script);
await writeFile(join(dist, "assets", style_name), style);

const manifest = {
  files: {
    "/index.html": "index.html",
    [`/assets/${script_name}`]: `assets/${script_name}`,
    [`/assets/${style_name}`]: `assets/${style_name}`,
  },
  scriptHash: `'sha256-${createHash("sha256").update(script).digest("base64")}'`,
};
await writeFile(join(dist, "manifest.json"), `${JSON.stringify(manifest, null, 2)}\n`);

console.log(
  `page: index.html ${Buffer.byteLength(html)} B, ${script_name} ${script.length} B, ` +
    `${style_name} ${style.length} B`,
);
