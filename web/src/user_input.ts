// What the user did in this page session: when they last touched the page (a pointer or key
// press, a chat line, a scan), and how many lines the page answered itself. The companion
// timers keep quiet while the user is busy; the settings view shows the count.

const session = { input_at: Date.now(), local_answers: 0 };

export function last_input_at(): number {
  return session.input_at;
}

export function mark_input(now: number = Date.now()): void {
  session.input_at = now;
}

export function local_answer_count(): number {
  return session.local_answers;
}

export function count_local_answer(): void {
  session.local_answers += 1;
}
