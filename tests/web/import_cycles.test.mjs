// The page's modules depend one way: no module may reach itself through its imports. The graph
// is the one esbuild bundles from, so a type-only import (erased before bundling) never counts.
import assert from "node:assert/strict";
import { readdirSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const src = join(root, "web", "src");

// Every module is an entry, so one that nothing reaches from main.ts is checked too.
async function import_graph() {
  const entries = readdirSync(src)
    .filter((f) => f.endsWith(".ts"))
    .map((f) => join(src, f));
  const result = await esbuild.build({
    entryPoints: entries,
    absWorkingDir: root,
    bundle: true,
    format: "esm",
    platform: "neutral",
    outdir: join(root, "dist", "cycle-check"),
    write: false,
    metafile: true,
    logLevel: "silent",
  });
  const graph = new Map();
  for (const [path, input] of Object.entries(result.metafile.inputs)) {
    graph.set(
      path,
      input.imports.filter((i) => !i.external).map((i) => i.path),
    );
  }
  return graph;
}

// Depth-first with three colours; the first back edge found is returned as the circle it closes.
function find_cycle(graph) {
  const state = new Map();
  const stack = [];
  const visit = (node) => {
    state.set(node, "open");
    stack.push(node);
    for (const next of graph.get(node) ?? []) {
      if (state.get(next) === "open") return [...stack.slice(stack.indexOf(next)), next];
      if (!state.has(next)) {
        const found = visit(next);
        if (found) return found;
      }
    }
    stack.pop();
    state.set(node, "done");
    return null;
  };
  for (const node of [...graph.keys()].sort()) {
    if (state.has(node)) continue;
    const found = visit(node);
    if (found) return found;
  }
  return null;
}

test("the cycle finder names the circle it finds and passes a graph without one", () => {
  const cases = [
    // [graph, cycle or null]
    [{ a: ["b"], b: ["c"], c: [] }, null],
    [{ a: ["b", "c"], b: ["d"], c: ["d"], d: [] }, null],
    [{ a: ["a"] }, ["a", "a"]],
    [{ a: ["b"], b: ["a"] }, ["a", "b", "a"]],
    [{ a: ["b"], b: ["c"], c: ["d"], d: ["b"] }, ["b", "c", "d", "b"]],
  ];
  for (const [edges, want] of cases) {
    assert.deepEqual(find_cycle(new Map(Object.entries(edges))), want, JSON.stringify(edges));
  }
});

test("no page module imports itself, directly or through others", async () => {
  const graph = await import_graph();
  assert.ok(graph.size > 10, `the graph holds every module (${graph.size})`);
  const cycle = find_cycle(graph);
  const shown = cycle?.map((p) => relative("web/src", p)).join(" → ");
  assert.equal(cycle, null, `import cycle: ${shown}`);
});
