// The mascot's life on its canvas: mood, the 180 ms tick, the stroll, which way it faces, the
// padlock, the outfit it wears and the glow around it.

import { centre_x, type Placement, type Rect } from "./geometry";
import { listen } from "./bridge";
import { last_placement, on_layout, placement_box, placement_work, stroll_direction, stroll_step } from "./placement";
import {
  compose_sprite,
  pose_for_mood,
  SLOTS,
  SPRITE_H,
  SPRITE_W,
  type ArmsName,
  type FaceName,
  type LegsName,
  type Mood,
  type Outfit,
  type Pose,
} from "./sprite";
import { locked_with_pin, page } from "./state";
import { is_plain_object, read_json, read_key, write_key } from "./storage";
import { bubble_showing, panel_open } from "./visibility";

export const TICK_MS = 180;
export const SCALE = 5;
const STROLL_NEED = 24;
const IDLE_CYCLE = 110;
const STROLL_FRAMES = 16;
const FACING_HOLD_MS = 400;

export const OUTFIT_KEY = "zimo.outfit";
export const GLOW_KEY = "zimo.glow";

export type Glow = "always" | "auto" | "off";
export type Facing = "left" | "right";

const mascot = {
  frame: 0,
  mood: "idle" as Mood,
  mood_until: 0,
  stroll: 0,
  facing: "left" as Facing,
  facing_at: 0,
  outfit: {} as Outfit,
  // What the canvas shows now; a tick that would draw the same picture leaves it alone.
  drawn: "",
  dy: 0,
  canvas: null as HTMLCanvasElement | null,
  glow_canvas: null as HTMLCanvasElement | null,
  // What the glow canvas shows now, and whether the pointer is over the mascot.
  glow_drawn: "",
  hover: false,
};

export function set_mood(mood: Mood, ms = 2500): void {
  mascot.mood = mood;
  mascot.mood_until = Date.now() + ms;
  wake_mascot();
}

export function current_mood(): Mood {
  return mascot.mood;
}

export function read_outfit(stored: unknown = read_json(OUTFIT_KEY)): Outfit {
  const outfit: Outfit = {};
  if (!is_plain_object(stored)) return outfit;
  for (const slot of SLOTS) {
    const id = stored[slot];
    if (typeof id === "string") outfit[slot] = id;
  }
  return outfit;
}

export function current_outfit(): Outfit {
  return { ...mascot.outfit };
}

// The outfit the mascot wears from now on; stored with only the slots that hold an item.
export function set_outfit(outfit: Outfit): void {
  mascot.outfit = { ...outfit };
  // Neither key names the outfit: the picture and its halo are both drawn again.
  mascot.drawn = "";
  mascot.glow_drawn = "";
  wake_mascot();
  write_key(OUTFIT_KEY, JSON.stringify(mascot.outfit));
}

export function normalize_glow(v: unknown): Glow {
  return v === "auto" || v === "off" ? v : "always";
}

// "auto" would follow the brightness behind the mascot; this page never knows it, and unknown
// means on.
export function glow_on(glow: Glow): boolean {
  return glow !== "off";
}

export function read_glow(): Glow {
  return normalize_glow(read_key(GLOW_KEY));
}

export function apply_glow(glow: Glow): void {
  document.documentElement.dataset["glow"] = glow_on(glow) ? "on" : "off";
  paint_glow();
}

export function store_glow(v: unknown): Glow {
  const glow = normalize_glow(v);
  write_key(GLOW_KEY, glow);
  apply_glow(glow);
  return glow;
}

export function facing_candidate(
  walk: number,
  popup: Placement | null,
  box: Rect | null,
  work: Rect | null,
  current: Facing,
): Facing {
  if (walk > 0) return "right";
  if (walk < 0) return "left";
  if (popup && box) {
    if (popup.side === "left" || popup.side === "right") return popup.side;
    const d = centre_x(popup.rect) - centre_x(box);
    if (d > box.w / 4) return "right";
    if (d < -box.w / 4) return "left";
  }
  if (box && work) {
    const d = centre_x(work) - centre_x(box);
    if (d > 0.06 * work.w) return "right";
    if (d < -0.06 * work.w) return "left";
  }
  return current;
}

export function choose_facing(walk: number): Facing {
  const popup = panel_open() || bubble_showing() ? last_placement() : null;
  const candidate = facing_candidate(walk, popup, placement_box(), placement_work(), mascot.facing);
  const now = Date.now();
  if (candidate !== mascot.facing && (walk !== 0 || now - mascot.facing_at > FACING_HOLD_MS)) {
    mascot.facing = candidate;
    mascot.facing_at = now;
  }
  return mascot.facing;
}

// The canvas drawing calls the mascot needs; a test can count them.
export type Painter = Pick<CanvasRenderingContext2D, "clearRect" | "fillRect" | "fillStyle">;

export function draw_sprite(
  ctx: Painter,
  scale: number,
  face: FaceName,
  legs: LegsName,
  arms: ArmsName,
  outfit: Outfit,
  mirrored: boolean,
): void {
  ctx.clearRect(0, 0, SPRITE_W * scale, SPRITE_H * scale);
  const grid = compose_sprite(face, legs, arms, outfit);
  grid.forEach((row, r) => {
    row.forEach((colour, c) => {
      if (!colour) return;
      ctx.fillStyle = colour;
      const x = mirrored ? SPRITE_W - 1 - c : c;
      ctx.fillRect(x * scale, r * scale, scale, scale);
    });
  });
}

export function paint_padlock(ctx: Painter): void {
  ctx.fillStyle = "#111";
  ctx.fillRect(60, 88, 4, 10);
  ctx.fillRect(72, 88, 4, 10);
  ctx.fillRect(60, 86, 16, 4);
  ctx.fillRect(56, 96, 24, 18);
  ctx.fillStyle = "#ffd400";
  ctx.fillRect(58, 98, 20, 14);
  ctx.fillStyle = "#111";
  ctx.fillRect(66, 102, 4, 6);
}

// The outline and the halo are drop shadows stacked in order, each one shadowing all that came
// before it, as a CSS filter chain would. They are rendered once per picture into a canvas of
// their own under the mascot: a filter on the mascot's canvas itself made the engine render the
// whole chain again on every bob and stroll step, which was most of the idle mascot's cost.
export interface Shadow {
  dx: number;
  dy: number;
  // A blur radius as CSS gives it.
  blur: number;
  colour: string;
}

// Room around the 80 x 120 picture for the widest halo to fade out.
export const GLOW_MARGIN = 12;
// This engine's canvas blurs a shadow less than its CSS filter blurs the same radius; with the
// radii scaled by this much the halo came closest to the filter's in pictures of both.
const CANVAS_BLUR_SCALE = 1.3;

export function glow_shadows(on: boolean, hover: boolean, light: boolean): Shadow[] {
  if (!on) return hover ? [{ dx: 0, dy: 0, blur: 3, colour: "rgba(200, 255, 0, 0.55)" }] : [];
  const outline = light ? "rgba(255, 252, 235, 0.8)" : "rgba(255, 249, 222, 0.9)";
  const halo = hover
    ? { dx: 0, dy: 0, blur: 6, colour: "rgba(200, 255, 0, 0.7)" }
    : light
      ? { dx: 0, dy: 0, blur: 4, colour: "rgba(255, 200, 40, 0.32)" }
      : { dx: 0, dy: 0, blur: 5, colour: "rgba(255, 214, 64, 0.5)" };
  return [
    { dx: 1, dy: 0, blur: 0, colour: outline },
    { dx: -1, dy: 0, blur: 0, colour: outline },
    { dx: 0, dy: 1, blur: 0, colour: outline },
    { dx: 0, dy: -1, blur: 0, colour: outline },
    { dx: 0, dy: 0, blur: 0.5, colour: "rgba(18, 14, 0, 0.45)" },
    halo,
  ];
}

let light_query: MediaQueryList | null = null;

function light_scheme(): boolean {
  if (typeof matchMedia !== "function") return false;
  light_query ??= matchMedia("(prefers-color-scheme: light)");
  return light_query.matches;
}

function scratch(w: number, h: number): CanvasRenderingContext2D | null {
  const c = document.createElement("canvas");
  c.width = w;
  c.height = h;
  return c.getContext("2d");
}

// Renders the mascot's canvas with `shadows` into `target`, whose backing store is the picture
// plus GLOW_MARGIN on every side.
export function render_glow(target: HTMLCanvasElement, picture: HTMLCanvasElement, shadows: Shadow[]): void {
  const out = target.getContext("2d");
  if (!out) return;
  out.clearRect(0, 0, target.width, target.height);
  if (!shadows.length) return;
  let from = scratch(target.width, target.height);
  let to = scratch(target.width, target.height);
  if (!from || !to) return;
  from.drawImage(picture, GLOW_MARGIN, GLOW_MARGIN);
  for (const s of shadows) {
    to.clearRect(0, 0, target.width, target.height);
    to.shadowOffsetX = s.dx;
    to.shadowOffsetY = s.dy;
    to.shadowBlur = s.blur * CANVAS_BLUR_SCALE;
    to.shadowColor = s.colour;
    to.drawImage(from.canvas, 0, 0);
    [from, to] = [to, from];
  }
  out.drawImage(from.canvas, 0, 0);
}

function paint_glow(): void {
  const { canvas, glow_canvas } = mascot;
  if (!canvas || !glow_canvas) return;
  const on = document.documentElement.dataset["glow"] !== "off";
  const light = light_scheme();
  const key = `${mascot.drawn}|${on}|${mascot.hover}|${light}`;
  if (key === mascot.glow_drawn) return;
  render_glow(glow_canvas, canvas, glow_shadows(on, mascot.hover, light));
  mascot.glow_drawn = key;
}

// The glow canvas sits under the mascot's and never takes the pointer; a page without a real
// document (the unit tests) simply has none.
function add_glow_canvas(canvas: HTMLCanvasElement): HTMLCanvasElement | null {
  if (typeof document.createElement !== "function" || typeof canvas.before !== "function") return null;
  const glow = document.createElement("canvas");
  glow.id = "zimoGlow";
  glow.width = canvas.width + 2 * GLOW_MARGIN;
  glow.height = canvas.height + 2 * GLOW_MARGIN;
  glow.setAttribute("aria-hidden", "true");
  canvas.before(glow);
  const hover = (on: boolean) => () => {
    mascot.hover = on;
    paint_glow();
  };
  canvas.addEventListener("mouseenter", hover(true));
  canvas.addEventListener("mouseleave", hover(false));
  light_query?.addEventListener?.("change", paint_glow);
  return glow;
}

// The test build's idle benchmark can have every tick redraw, to weigh what skipping an unchanged
// picture saves; nothing else ever defines this.
const REDRAW_ALWAYS = (globalThis as { __zimo_e2e_redraw?: unknown }).__zimo_e2e_redraw === "always";

// Each draw is timed as the performance measure "zimo:draw", which a PerformanceObserver sees. The
// mark and the measure are cleared at once, so a page that runs for weeks keeps no entries.
export const DRAW_MEASURE = "zimo:draw";
const DRAW_MARK = "zimo:draw:start";

function mark_draw_start(): void {
  if (typeof performance === "undefined" || typeof performance.mark !== "function") return;
  performance.mark(DRAW_MARK);
}

function mark_draw_end(): void {
  if (typeof performance === "undefined" || typeof performance.measure !== "function") return;
  try {
    performance.measure(DRAW_MEASURE, DRAW_MARK);
  } catch {
    // No start mark: the draw is simply not timed.
  }
  performance.clearMarks(DRAW_MARK);
  performance.clearMeasures(DRAW_MEASURE);
}

let reduce_query: MediaQueryList | null = null;

export function reduced_motion(): boolean {
  if (typeof matchMedia !== "function") return false;
  reduce_query ??= matchMedia("(prefers-reduced-motion: reduce)");
  return reduce_query.matches;
}

interface TickState {
  lock_pin: boolean;
  asleep: boolean;
  strolling: boolean;
  reduced: boolean;
}

function tick_state(): TickState {
  const lock_pin = locked_with_pin();
  const reduced = reduced_motion();
  const strolling =
    mascot.mood === "idle" &&
    !page.status.paused &&
    !lock_pin &&
    !reduced &&
    !panel_open() &&
    !bubble_showing() &&
    !page.dragging;
  return { lock_pin, asleep: page.status.paused || lock_pin, strolling, reduced };
}

// The pose of frame f and which way the mascot walks in it.
function frame_pose(f: number, s: TickState): { pose: Pose; walk: number } {
  const pose = pose_for_mood(mascot.mood, f, s.asleep);
  const i = f % IDLE_CYCLE;
  let walk = 0;
  if (s.strolling && i < STROLL_FRAMES) walk = i < STROLL_FRAMES / 2 ? mascot.stroll : -mascot.stroll;
  if (mascot.mood === "idle" && walk === 0) pose.legs = "stand";
  return { pose, walk };
}

function picture_key(pose: Pose, mirrored: boolean, lock_pin: boolean): string {
  return `${pose.face}|${pose.legs}|${pose.arms}|${mirrored}|${lock_pin}`;
}

export function mascot_tick(): void {
  const f = mascot.frame;
  mascot.frame += 1;
  const s = tick_state();
  const i = f % IDLE_CYCLE;
  if (s.strolling && i === 0) mascot.stroll = stroll_direction(STROLL_NEED);
  const { pose, walk } = frame_pose(f, s);
  const mirrored = choose_facing(walk) === "right";

  const canvas = mascot.canvas;
  if (canvas) {
    const key = picture_key(pose, mirrored, s.lock_pin);
    if (key !== mascot.drawn || REDRAW_ALWAYS) {
      const ctx = canvas.getContext("2d");
      if (ctx) {
        mark_draw_start();
        draw_sprite(ctx, SCALE, pose.face, pose.legs, pose.arms, mascot.outfit, mirrored);
        if (s.lock_pin) paint_padlock(ctx);
        mascot.drawn = key;
        paint_glow();
        mark_draw_end();
      }
    }
    const dy = s.reduced ? 0 : pose.dy;
    if (dy !== mascot.dy) {
      const transform = dy ? `translateY(${dy}px)` : "";
      canvas.style.transform = transform;
      if (mascot.glow_canvas) mascot.glow_canvas.style.transform = transform;
      mascot.dy = dy;
    }
  }

  if (s.strolling && i < STROLL_FRAMES) stroll_step(i < STROLL_FRAMES / 2 ? 3 : -3, mascot.stroll);
  if (mascot.mood !== "idle" && Date.now() >= mascot.mood_until) mascot.mood = "idle";
}

// How many frames after the one just drawn the next tick has anything to do, as things stand:
// a new picture or height, a stroll step, a mood running out, a facing to settle. The frames in
// between would each have drawn the same picture again; skipping them spares the engine a wake-up
// five times a second. The stroll window is always ticked, frame by frame, because whether the
// mascot may stroll hangs on things (a drag ending) that nothing announces.
export function frames_to_change(at: number = Date.now()): number {
  if (REDRAW_ALWAYS) return 1;
  const s = tick_state();
  const popup = panel_open() || bubble_showing() ? last_placement() : null;
  if (facing_candidate(0, popup, placement_box(), placement_work(), mascot.facing) !== mascot.facing) return 1;
  const mirrored = mascot.facing === "right";
  for (let k = 1; k < IDLE_CYCLE; k++) {
    const f = mascot.frame + k - 1;
    if (mascot.mood !== "idle" && at + k * TICK_MS >= mascot.mood_until) return k;
    if (mascot.mood === "idle" && !s.asleep && f % IDLE_CYCLE < STROLL_FRAMES) return k;
    const { pose, walk } = frame_pose(f, s);
    if (walk !== 0) return k;
    if (picture_key(pose, mirrored, s.lock_pin) !== mascot.drawn) return k;
    if ((s.reduced ? 0 : pose.dy) !== mascot.dy) return k;
  }
  return IDLE_CYCLE;
}

// The tick keeps the 180 ms grid of the frame counter but is set for the next frame that has
// anything to do. Whatever could change the picture sooner (a mood, the outfit, the panel or
// the bubble, a pause or a lock, the pointer or the keyboard, a layout) wakes it for the next
// frame of the grid instead.
const clock = {
  timer: null as ReturnType<typeof setTimeout> | null,
  // When the last tick ran, and the counter just after it.
  at: 0,
  frame: 0,
  // The frame the timer is set for.
  due: 0,
};

function run_tick(due: number): void {
  clock.timer = null;
  // The skipped frames count as ticked; a tick the start-up ran in between stays counted.
  mascot.frame += due - clock.frame;
  mascot_tick();
  clock.at = Date.now();
  clock.frame = mascot.frame;
  const k = frames_to_change(clock.at);
  set_tick(clock.frame + k - 1, clock.at + k * TICK_MS);
}

function set_tick(due: number, when: number): void {
  if (clock.timer !== null) {
    if (clock.due <= due) return;
    clearTimeout(clock.timer);
  }
  clock.due = due;
  clock.timer = setTimeout(() => run_tick(due), Math.max(0, when - Date.now()));
}

export function wake_mascot(): void {
  if (!clock.frame) return;
  const k = Math.max(1, Math.floor((Date.now() - clock.at) / TICK_MS) + 1);
  set_tick(clock.frame + k - 1, clock.at + k * TICK_MS);
}

function wake_on_changes(): void {
  if (typeof document === "undefined" || typeof document.addEventListener !== "function") return;
  for (const type of ["mousedown", "mouseup", "keydown"]) document.addEventListener(type, wake_mascot, true);
  if (typeof MutationObserver === "function" && document.body) {
    new MutationObserver(wake_mascot).observe(document.body, {
      subtree: true,
      attributes: true,
      attributeFilter: ["hidden"],
    });
  }
  reduce_query?.addEventListener?.("change", wake_mascot);
  listen("paused", wake_mascot);
  listen("lock", wake_mascot);
  on_layout(wake_mascot);
}

// Runs while the script loads, before the page's start-up. The first tick is drawn at once, so
// the canvas is never blank; it comes before the mascot has a place, so the first idle cycle
// has no stroll and the window opens where the mascot was left.
export function start_mascot(canvas: HTMLCanvasElement): void {
  mascot.canvas = canvas;
  light_scheme();
  mascot.glow_canvas = add_glow_canvas(canvas);
  mascot.outfit = read_outfit();
  apply_glow(read_glow());
  reduced_motion();
  wake_on_changes();
  mascot_tick();
  clock.at = Date.now();
  clock.frame = mascot.frame;
  set_tick(clock.frame, clock.at + TICK_MS);
}
