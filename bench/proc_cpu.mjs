// CPU time of the app under test, read from /proc: the WebDriver's child (the app) and every
// process below it, summed by role.

import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";

export const TICKS_PER_S = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());

function stat(pid) {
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

// The app (the driver's child) and every process below it.
export function app_processes(driver_pid) {
  const all = readdirSync("/proc")
    .filter((d) => /^\d+$/.test(d))
    .map((d) => stat(Number(d)))
    .filter(Boolean);
  const tree = [];
  let parents = new Set([driver_pid]);
  while (parents.size) {
    const next = all.filter((p) => parents.has(p.ppid));
    tree.push(...next);
    parents = new Set(next.map((p) => p.pid));
  }
  return tree;
}

export function cpu_by_role(processes) {
  const roles = { ui: 0, web: 0, network: 0, other: 0 };
  for (const p of processes) {
    if (p.name.startsWith("zimo")) roles.ui += p.cpu;
    else if (p.name.startsWith("WebKitWebProces")) roles.web += p.cpu;
    else if (p.name.startsWith("WebKitNetworkPr")) roles.network += p.cpu;
    else roles.other += p.cpu;
  }
  roles.app = roles.ui + roles.web + roles.network + roles.other;
  return roles;
}
