// The alerts view: the list the alert store keeps and the line about the connection to the
// service. Until it is built the view stays empty.

import type { ViewContext } from "./view_context";

export function render_alerts(ctx: ViewContext): void {
  render_conn(ctx);
}

export function render_conn(_ctx: ViewContext): void {}
