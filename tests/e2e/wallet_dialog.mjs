// Answers a native dialog of the app from the keyboard, as a person would: find its window by
// title, give it the keyboard focus, press keys. The dialog is a real toplevel window.

import { run, waitFor } from "./app.mjs";

async function dialogWindow(title) {
  const found = await run("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`]);
  return found.code === 0 ? found.stdout.trim().split("\n")[0] : null;
}

async function shownWindows() {
  const found = await run("xdotool", ["search", "--onlyvisible", "--name", "."]);
  const names = [];
  for (const id of found.stdout.trim().split("\n").filter(Boolean)) {
    names.push((await run("xdotool", ["getwindowname", id])).stdout.trim());
  }
  return names;
}

// Waits for the dialog titled `title`, presses `keys` in it (xdotool key names) and waits until
// it is gone.
export async function answerDialog(title, keys, { ms = 20000 } = {}) {
  const id = await waitFor(() => dialogWindow(title), { ms, what: `the "${title}" dialog` }).catch(async (e) => {
    e.message += `; windows shown: ${JSON.stringify(await shownWindows())}`;
    throw e;
  });
  // No window manager runs on the test display: the focus is set on the window itself.
  await run("xdotool", ["windowfocus", "--sync", id]);
  for (const key of keys) await run("xdotool", ["key", "--clearmodifiers", key]);
  await waitFor(async () => (await dialogWindow(title)) === null, { what: `the "${title}" dialog to close` });
}
