// The login views (setup, lock, connect) and the controls they share with the settings view.

export { button, message_line, option_row, pin_input, two_click } from "./controls";
export { account_page, account_url } from "./state";
export {
  forget_link,
  hint_callout,
  link_state,
  render_connect,
  type HintCallout,
  type LinkCode,
} from "./connect_view";
export { render_lock, stop_countdown } from "./lock_view";
export { check_secret } from "./secret";
export { render_setup } from "./setup_view";
