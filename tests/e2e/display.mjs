// A virtual display of the test file's own, for tests that grab the pointer or look windows up
// by name: test files run side by side, and on a shared display one file's menu would take
// another's clicks.

import { spawn } from "node:child_process";
import { once } from "node:events";

import { waitFor } from "./app.mjs";

// Starts Xvfb on the first free display and points this process (and so every app and tool it
// starts) at it. `stop` ends it.
export async function useOwnDisplay() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  let number = "";
  xvfb.stdio[3].on("data", (d) => (number += d));
  await waitFor(() => number.includes("\n"), { what: "Xvfb", ms: 10000 });
  const previous = process.env.DISPLAY;
  process.env.DISPLAY = `:${number.trim()}`;
  return {
    display: process.env.DISPLAY,
    async stop() {
      if (previous === undefined) delete process.env.DISPLAY;
      else process.env.DISPLAY = previous;
      if (xvfb.exitCode === null) {
        xvfb.kill("SIGTERM");
        await once(xvfb, "exit");
      }
    },
  };
}
