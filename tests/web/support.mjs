// Bundles the page's modules for node: one bundle per test process, so every module shares the
// same bridge, storage and state, as they do in the page.

import { mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { mock } from "node:test";
import * as esbuild from "esbuild";
import { install_document } from "./fake_dom.mjs";

const src = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "web", "src");

let loaded;

export function page_modules() {
  loaded ??= (async () => {
    const names = readdirSync(src)
      .filter((f) => f.endsWith(".ts") && f !== "main.ts")
      .map((f) => f.slice(0, -3));
    const entry = names.map((n) => `export * as ${n} from "./${n}";`).join("\n");
    const result = await esbuild.build({
      stdin: { contents: entry, resolveDir: src, loader: "ts" },
      bundle: true,
      format: "esm",
      platform: "neutral",
      target: "node20",
      write: false,
    });
    const dir = mkdtempSync(join(tmpdir(), "zimo-page-"));
    process.on("exit", () => rmSync(dir, { recursive: true, force: true }));
    const file = join(dir, "page.mjs");
    writeFileSync(file, result.outputFiles[0].contents);
    return import(pathToFileURL(file).href);
  })();
  return loaded;
}

// A bridge that records every invoke and answers from a table of handlers.
export function fake_bridge(answers = {}) {
  const calls = [];
  const listeners = new Map();
  return {
    calls,
    listeners,
    names: () => calls.map((c) => c.cmd),
    invoke(cmd, args) {
      calls.push({ cmd, args: structuredClone(args) });
      const answer = answers[cmd];
      if (typeof answer === "function") return Promise.resolve().then(() => answer(args));
      return Promise.resolve(answer ?? null);
    },
    listen(event, handler) {
      listeners.set(event, handler);
    },
    drag() {},
    focus() {},
  };
}

export function memory_store(initial = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => data.set(k, String(v)),
  };
}

export const near = (a, b, eps = 1e-9) => Math.abs(a - b) < eps;

// The whole page started against `bridge` on a fixed clock, as the shell starts it; the document
// it runs in is the answer. `stop_page` puts the clock and the page's timers away.
export async function start_page(bridge) {
  const page = await page_modules();
  mock.timers.enable({ apis: ["setTimeout", "setInterval", "Date"], now: 1_000_000 });
  const doc = install_document();
  // Enough of the window for the start-up: its resize listener and the frame callbacks of a layout.
  globalThis.window ??= { addEventListener() {} };
  globalThis.requestAnimationFrame ??= (fn) => setTimeout(fn, 16);
  page.bridge.set_bridge(bridge);
  await page.start.start_ui();
  return doc;
}

export async function stop_page() {
  const page = await page_modules();
  page.bubble.reset_bubble();
  page.placement.reset_placement();
  mock.timers.reset();
}
