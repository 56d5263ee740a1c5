// What the benchmarks that run the real app share: the process tree's CPU time from /proc, and
// the app brought to idling (ready, the pointer away, the greeting dismissed).

import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";

import { run, waitFor } from "../tests/e2e/app.mjs";

export const TICKS_PER_S = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());

// {pid, name, ppid, cpu in seconds}, or null for a process that is gone.
export function proc_stat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, "utf8");
    const name = text.slice(text.indexOf("(") + 1, text.lastIndexOf(")"));
    const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
    // Fields after the name start at "state" (field 3): ppid is 4, utime 14, stime 15.
    return { pid, name, ppid: Number(fields[1]), cpu: (Number(fields[11]) + Number(fields[12])) / TICKS_PER_S };
  } catch {
    return null;
  }
}

// Every process below `root`, and `root` itself when `with_root`.
export function process_tree(root, with_root = false) {
  const all = readdirSync("/proc")
    .filter((d) => /^\d+$/.test(d))
    .map((d) => proc_stat(Number(d)))
    .filter(Boolean);
  const tree = with_root ? all.filter((p) => p.pid === root) : [];
  let parents = new Set([root]);
  while (parents.size) {
    const next = all.filter((p) => parents.has(p.ppid));
    tree.push(...next);
    parents = new Set(next.map((p) => p.pid));
  }
  return tree;
}

// An app from startApp, ready, with the pointer away and the greeting gone, so only the mascot
// is left idling.
export async function to_idle(app) {
  await run("xdotool", ["mousemove", "0", "0"]);
  await waitFor(async () => (await app.calls()).some((c) => c.cmd === "ready"), { what: "ready" });
  await app.execute("window.__zimo.focus();");
  await waitFor(() => app.execute("return document.hasFocus();"), { what: "the page's focus" });
  await app.key("Escape");
  await waitFor(() => app.execute(`return document.getElementById("bubble").hidden;`), { what: "no bubble" });
}
