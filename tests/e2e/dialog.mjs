// Answers the app's native dialogs as a person would: finds the dialog by its window title and
// presses a button by its label, from the keyboard (xdotool, with the accessibility bus telling
// which button has the focus) or through the accessibility bus alone. The app must be started
// with `dialogEnv` in its environment, so that its widgets appear on that bus.
//
//   const app = await startApp({ env: dialogEnv });
//   ... something that opens the dialog ...
//   await answerDialog("Confirm trade", "Cancel");                    // Tab to it, then Space
//   await answerDialog("Confirm trade", "Buy now", { via: "atspi" }); // its "click" action

import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { run, waitFor } from "./app.mjs";

const helper = join(dirname(fileURLToPath(import.meta.url)), "atspi_dialog.py");

// The test session turns the accessibility bridge off; a dialog test turns it back on.
export const dialogEnv = { NO_AT_BRIDGE: "0" };

async function atspi(...args) {
  const r = await run("/usr/bin/python3", [helper, ...args]);
  if (r.code !== 0) throw new Error(`atspi_dialog.py ${args.join(" ")}: ${r.stderr.trim()}`);
  return JSON.parse(r.stdout);
}

function titlePattern(title) {
  return `^${title.replace(/[\\^$.*+?()[\]{}|]/g, "\\$&")}$`;
}

// The X window of the visible dialog titled `title`, or null.
export async function dialogWindow(title) {
  const found = await run("xdotool", ["search", "--onlyvisible", "--name", titlePattern(title)]);
  return found.code === 0 ? found.stdout.trim().split("\n")[0] : null;
}

// {title, buttons: [labels], focused: label | null}, or null while no such dialog shows.
export function dialogShown(title) {
  return atspi("show", title);
}

export async function waitForDialog(title, { ms = 10000 } = {}) {
  await waitFor(() => dialogWindow(title), { ms, what: `the window "${title}"` });
  return waitFor(() => dialogShown(title), { ms, what: `the dialog "${title}" on the accessibility bus` });
}

export async function waitForNoDialog(title, { ms = 10000 } = {}) {
  await waitFor(async () => (await dialogWindow(title)) === null, { ms, what: `"${title}" to close` });
}

// Presses the button `label` of the dialog `title` and waits for the dialog to close.
export async function answerDialog(title, label, { via = "keyboard", ms = 10000 } = {}) {
  const shown = await waitForDialog(title, { ms });
  if (!shown.buttons.includes(label)) {
    throw new Error(`the dialog "${title}" has no button "${label}" (it has ${shown.buttons.join(", ")})`);
  }
  if (via === "atspi") {
    await atspi("click", title, label);
  } else {
    const window = await dialogWindow(title);
    await run("xdotool", ["windowfocus", "--sync", window]);
    // Tab round the dialog until the button has the focus; a dialog has only a few stops.
    let focused = shown.focused;
    for (let i = 0; focused !== label && i < 12; i++) {
      await run("xdotool", ["key", "Tab"]);
      focused = (await dialogShown(title))?.focused ?? null;
    }
    if (focused !== label) throw new Error(`could not move the focus to "${label}"`);
    await run("xdotool", ["key", "space"]);
  }
  await waitForNoDialog(title, { ms });
}

// Closes the dialog `title` without choosing a button (Escape).
export async function dismissDialog(title, { ms = 10000 } = {}) {
  const window = await waitFor(() => dialogWindow(title), { ms, what: `the window "${title}"` });
  await run("xdotool", ["windowfocus", "--sync", window]);
  await run("xdotool", ["key", "Escape"]);
  await waitForNoDialog(title, { ms });
}
