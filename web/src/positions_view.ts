// The positions view. Until it is built the view stays empty.

import type { ViewContext } from "./view_context";

export function render_positions(_ctx: ViewContext): void {}
