// The page's entry. While the script loads the mascot starts to live and input is wired; then
// the start-up runs. A failing first `status` stops it there: the core shows the window on its
// own after a few seconds, with the mascot still drawn.

import { by_id } from "./dom";
import { attach_input } from "./input";
import { start_mascot } from "./mascot";
import { start_ui } from "./start";

start_mascot(by_id<HTMLCanvasElement>("zimo"));
attach_input();
start_ui().catch(() => undefined);
