// The fake service as a process on the test build's fixed port, and its control API.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { waitFor } from "./app.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
// The test build's service origin, fixed when it was built (ZIMO_E2E_PORT in CMake).
export const PORT = Number(process.env.ZIMO_E2E_PORT ?? 18473);
export const SERVICE = `http://127.0.0.1:${PORT}`;

export async function startService() {
  const child = spawn(join(root, "build", "zimo-fake-service"), ["--port", String(PORT)], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  let out = "";
  child.stdout.on("data", (d) => (out += d));
  await waitFor(() => out.includes("listening "), { what: "the fake service" });
  assert.match(out, new RegExp(`listening ${SERVICE}`));
  return child;
}

export async function control(method, path, body) {
  const res = await fetch(`${SERVICE}/_control/${path}`, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  assert.equal(res.status, 200, `/_control/${path}`);
  return res.json();
}
