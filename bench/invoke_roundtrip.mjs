// Median round trip of sequential invokes of one command, measured inside the page with
// performance.now(). Prints one line. Run inside scripts/with-session.sh.
//   node bench/invoke_roundtrip.mjs [count] [command]

import { startApp } from "../tests/e2e/app.mjs";

const count = Number(process.argv[2] || 1000);
const command = process.argv[3] || "win_pos";

const app = await startApp();
try {
  // The page's clock ticks in whole milliseconds, finer than one round trip, so the 1,000 calls
  // are timed in 100 batches of 10 and the median is taken over the batches' means.
  const text = await app.executeAsync(
    `const [count, command, done] = arguments;
     (async () => {
       const batch = 10;
       const means = [];
       const start = performance.now();
       for (let i = 0; i < count; i += batch) {
         const t0 = performance.now();
         for (let j = 0; j < batch; j++) await window.__zimo.invoke(command, {});
         means.push((performance.now() - t0) / batch);
       }
       const total = performance.now() - start;
       means.sort((a, b) => a - b);
       const at = (q) => means[Math.min(means.length - 1, Math.floor(q * means.length))];
       done(JSON.stringify({ median: at(0.5), p90: at(0.9), mean: total / count }));
     })().catch((e) => done(JSON.stringify({ error: String(e) })));`,
    [count, command],
  );
  const r = JSON.parse(text);
  if (r.error) throw new Error(r.error);
  console.log(
    `invoke ${command} x${count}: median ${r.median.toFixed(3)} ms ` +
      `(over batches of 10; p90 ${r.p90.toFixed(3)} ms), mean ${r.mean.toFixed(3)} ms`,
  );
} finally {
  await app.quit();
}
