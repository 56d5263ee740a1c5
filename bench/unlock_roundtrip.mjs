// Time of `unlock` with the right PIN, from invoke to answer through the bridge, and how long
// the app's threads stall while unlocks run. Measures and prints only. The bench sets its own
// PIN, so it needs a keyring of its own: run it inside scripts/with-session.sh with a fresh home
// (the session's keyring lives under HOME and would otherwise keep the record):
//   HOME="$(mktemp -d)" scripts/with-session.sh node bench/unlock_roundtrip.mjs [unlocks]
//
// Each phase runs the unlocks (each after a lock_now and a pause) while something ticks every
// 10 ms:
// - the page's own timer (setInterval) shows stalls of the page's thread;
// - `win_pos`, a main-thread command that takes no lock of the core, called back to back,
//   shows stalls of the app's main thread;
// - `lock_state`, a main-thread command that takes the vault lock, shows how long the main
//   thread waits when the page asks for the lock state while a key derivation holds that lock.

import { startApp } from "../tests/e2e/app.mjs";

const count = Number(process.argv[2] || 10);
const pin = "2580";

const app = await startApp();
try {
  const setup = await app.invoke("lock_setup", { secret: pin, touchId: false });
  if (!setup.ok) throw new Error(`lock_setup: ${setup.error}`);

  const phase = async (pingCommand) => {
    const text = await app.executeAsync(
      `const [count, pin, pingCommand, done] = arguments;
       (async () => {
         const invoke = window.__zimo.invoke;
         let last = performance.now();
         let pageStall = 0;
         const timer = setInterval(() => {
           const now = performance.now();
           pageStall = Math.max(pageStall, now - last);
           last = now;
         }, 10);
         let pinging = true;
         let pingMax = 0;
         let pings = 0;
         const pinger = (async () => {
           while (pinging) {
             const t0 = performance.now();
             await invoke(pingCommand, {});
             pingMax = Math.max(pingMax, performance.now() - t0);
             pings++;
             await new Promise((ok) => setTimeout(ok, 10));
           }
         })();
         const unlockMs = [];
         for (let i = 0; i < count; i++) {
           await invoke("lock_now", {});
           // The page refreshes its status on the "lock" event; that must not overlap the
           // unlock, or the main thread waits for the vault lock on the page's behalf.
           await new Promise((ok) => setTimeout(ok, 150));
           const t0 = performance.now();
           await invoke("unlock", { secret: pin });
           unlockMs.push(performance.now() - t0);
         }
         pinging = false;
         await pinger;
         clearInterval(timer);
         done(JSON.stringify({ unlockMs, pageStall, pingMax, pings }));
       })().catch((e) => done(JSON.stringify({ error: String(e) })));`,
      [count, pin, pingCommand],
    );
    const r = JSON.parse(text);
    if (r.error) throw new Error(r.error);
    return r;
  };

  const stats = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    return { median: s[Math.floor(s.length / 2)], min: s[0], max: s[s.length - 1] };
  };
  for (const ping of ["win_pos", "lock_state"]) {
    const r = await phase(ping);
    const u = stats(r.unlockMs);
    console.log(
      `unlock x${count} (pinging ${ping}): median ${u.median.toFixed(1)} ms, ` +
        `min ${u.min.toFixed(1)} ms, max ${u.max.toFixed(1)} ms; ` +
        `longest page timer gap ${r.pageStall.toFixed(1)} ms (10 ms ticks); ` +
        `longest ${ping} round trip ${r.pingMax.toFixed(1)} ms over ${r.pings} calls`,
    );
  }
} finally {
  await app.quit();
}
