// What the scan flow is handed of the page: the bridge, the bubble, the mood, and the chat it
// writes into.

import { invoke } from "./bridge";
import { say } from "./bubble";
import { add_message, ChatHistory, chat_log_state, follow_log, show_typing, type_out } from "./chat_log";
import { set_mood } from "./mascot";
import type { ScanHost } from "./scans";
import { page, page_locked } from "./state";
import { ui } from "./ui_hooks";
import { mark_input } from "./user_input";
import type { ViewContext } from "./view_context";
import { panel_open } from "./visibility";

export function scan_host(chat: () => ViewContext): ScanHost {
  return {
    invoke: (cmd, args) => invoke(cmd, args),
    say,
    set_mood,
    panel_open,
    open_chat: () => void ui().open_panel("chat"),
    error_text: (error) => chat().error_text(error),
    watch_allowed: () => page.status.linked && !page_locked() && !page.status.paused,
    now: () => Date.now(),
    chat: {
      add_message,
      show_typing,
      type_out,
      follow_log,
      follow: () => (chat_log_state.follow = true),
      add_turn: (role, text) => ChatHistory.push({ role, text }),
      send_to_agent: (text) => ui().send_to_agent(text),
      input_seen: () => mark_input(),
    },
  };
}
