// The mascot's place on screen and the window around it: the page decides the window's frame
// and its clickable rectangles, and tells the core only when they change.

import { invoke } from "./bridge";
import {
  BOX_H,
  BOX_W,
  BUBBLE_ANCHOR,
  BUBBLE_GAP,
  BUBBLE_MAX_W,
  BUBBLE_MIN_H,
  BUBBLE_MIN_W,
  bubble_sides,
  clamp_into,
  FALLBACK_SCREEN,
  frame_for,
  hit_rects,
  PANEL_GAP,
  PANEL_SIZE,
  panel_sides,
  place_popup,
  read_screens,
  restore_spot,
  round_rect,
  screen_for,
  screen_key,
  settle_mascot,
  spot_of,
  spots_from,
  stroll_direction_for,
  type Placement,
  type Rect,
  type ScreenInfo,
  type Side,
} from "./geometry";
import type { Outfit } from "./sprite";
import { read_json, read_key, write_key } from "./storage";

export type Popup = "panel" | "bubble";

// What the layout needs of the document; the page's implementation is `dom_placement`.
export interface PlacementDom {
  popup_showing(which: Popup): boolean;
  // The bubble's natural size, measured invisibly at the window's origin.
  measure_bubble(): { w: number; h: number };
  move_wrapper(x: number, y: number): void;
  show_popup(which: Popup, rect: Rect, side: Side, tail: number): void;
  // Makes a popup visible again after a measurement; it may still be hidden.
  reveal(which: Popup): void;
  set_transparent(on: boolean): void;
  // Runs once the window has repainted at its new place.
  after_paint(fn: () => void): void;
}

export const SPOTS_KEY = "zimo.spots";
export const SCREEN_KEY = "zimo.screen";
const SCREENS_POLL_MS = 3000;
// Strolls send a frame every step; a read of the position is never older than a few of them.
const SENT_KEPT = 4;

interface PlacementState {
  dom: PlacementDom | null;
  screens: ScreenInfo[];
  box: Rect | null;
  frame: Rect;
  // The last frames sent, newest last: a move to one of them is the page's own, even when the
  // core reads the window's position before the newest one has taken effect.
  sent: Rect[];
  offset: { x: number; y: number };
  hit_text: string;
  outfit: Outfit;
  last: Placement | null;
}

const st: PlacementState = {
  dom: null,
  screens: [],
  box: null,
  frame: { x: -1, y: -1, w: 0, h: 0 },
  sent: [],
  offset: { x: 0, y: 0 },
  hit_text: "",
  outfit: {},
  last: null,
};

let poll_timer: ReturnType<typeof setInterval> | null = null;

export function placement_box(): Rect | null {
  return st.box ? { ...st.box } : null;
}

export function placement_work(): Rect | null {
  return st.box && st.screens.length ? screen_for(st.box, st.screens).work : null;
}

export function last_placement(): Placement | null {
  return st.last;
}

export function placement_frame(): Rect {
  return { ...st.frame };
}

// Tests start each case afresh.
export function reset_placement(): void {
  if (poll_timer !== null) clearInterval(poll_timer);
  poll_timer = null;
  st.dom = null;
  st.screens = [];
  st.box = null;
  st.frame = { x: -1, y: -1, w: 0, h: 0 };
  st.sent = [];
  st.offset = { x: 0, y: 0 };
  st.hit_text = "";
  st.outfit = {};
  st.last = null;
  running = null;
  again = false;
}

export async function poll_screens(): Promise<boolean> {
  let reply: unknown;
  try {
    reply = await invoke("screens");
  } catch {
    reply = [];
  }
  const kept = read_screens(reply);
  if (kept.length === 0) return false;
  const changed = JSON.stringify(kept) !== JSON.stringify(st.screens);
  st.screens = kept;
  return changed;
}

export function remember_spot(): void {
  if (!st.box || st.screens.length === 0) return;
  const screen = screen_for(st.box, st.screens);
  const key = screen_key(screen);
  const spots = spots_from(read_json(SPOTS_KEY));
  spots[key] = spot_of(st.box, screen.work);
  write_key(SPOTS_KEY, JSON.stringify(spots));
  write_key(SCREEN_KEY, key);
}

export async function init_placement(
  dom: PlacementDom,
  outfit: Outfit,
  poll_ms: number = SCREENS_POLL_MS,
): Promise<void> {
  st.dom = dom;
  st.outfit = outfit;
  await poll_screens();
  if (st.screens.length === 0) st.screens = [FALLBACK_SCREEN];
  const start = restore_spot(st.screens, spots_from(read_json(SPOTS_KEY)), read_key(SCREEN_KEY));
  st.box = settle_mascot(start, st.screens).rect;
  if (poll_ms > 0) {
    poll_timer = setInterval(() => {
      void poll_screens().then((changed) => {
        if (!changed || !st.box) return;
        st.box = settle_mascot(st.box, st.screens).rect;
        remember_spot();
        void relayout();
      });
    }, poll_ms);
  }
}

// Told after every layout: the box or the popup may have moved, which the mascot faces.
let after_layout: (() => void) | null = null;

export function on_layout(fn: () => void): void {
  after_layout = fn;
}

export function set_hit_outfit(outfit: Outfit): void {
  st.outfit = outfit;
}

// One layout at a time: a call during a run makes that run go once more and shares its result.
let running: Promise<Placement | null> | null = null;
let again = false;

export function relayout(force = false): Promise<Placement | null> {
  if (running) {
    again = true;
    return running;
  }
  running = (async () => {
    let result: Placement | null = null;
    try {
      do {
        again = false;
        result = await layout_window(force);
      } while (again);
    } finally {
      running = null;
    }
    after_layout?.();
    return result;
  })();
  return running;
}

async function layout_window(force: boolean): Promise<Placement | null> {
  const dom = st.dom;
  if (!dom || !st.box || st.screens.length === 0) return null;
  const work = screen_for(st.box, st.screens).work;
  const box = clamp_into(st.box, work);
  st.box = box;

  let placed: Popup | null = null;
  let placement: Placement | null = null;
  if (dom.popup_showing("panel")) {
    placed = "panel";
    placement = place_popup(box, PANEL_SIZE, work, panel_sides(box, work), PANEL_GAP);
  } else if (dom.popup_showing("bubble")) {
    placed = "bubble";
    const m = dom.measure_bubble();
    const w = Math.max(BUBBLE_MIN_W, Math.ceil(Math.min(BUBBLE_MAX_W, m.w)));
    const h = Math.max(BUBBLE_MIN_H, Math.ceil(m.h));
    const size = { w, h, minW: BUBBLE_MIN_W, minH: BUBBLE_MIN_H };
    placement = place_popup(box, size, work, bubble_sides(box, work), BUBBLE_GAP, box.y + BUBBLE_ANCHOR);
  }

  const frame = frame_for(box, placement ? placement.rect : null);
  const offset = { x: box.x - frame.x, y: box.y - frame.y };
  const moved = frame.x !== st.frame.x || frame.y !== st.frame.y;
  const shifted = offset.x !== st.offset.x || offset.y !== st.offset.y;
  // The window jumps while the box stays put: hide the page for that one repaint.
  const hide = force && moved && shifted;
  st.offset = offset;
  if (hide) dom.set_transparent(true);

  const f = st.frame;
  if (frame.x !== f.x || frame.y !== f.y || frame.w !== f.w || frame.h !== f.h) {
    st.frame = frame;
    st.sent = [...st.sent.slice(1 - SENT_KEPT), frame];
    try {
      await invoke("place", { ...frame });
    } catch {
      // The core keeps the window where it was; the next layout sends the frame again only
      // when it changes, as the frame counts as sent.
    }
  }

  dom.move_wrapper(Math.round(offset.x), Math.round(offset.y));
  const rects = hit_rects(offset, st.outfit);
  for (const which of ["panel", "bubble"] as const) {
    if (which !== placed || !placement) {
      dom.reveal(which);
      continue;
    }
    const rel = round_rect({
      x: placement.rect.x - frame.x,
      y: placement.rect.y - frame.y,
      w: placement.rect.w,
      h: placement.rect.h,
    });
    dom.show_popup(which, rel, placement.side, Math.round(placement.tail));
    rects.push(rel);
  }

  const hit = rects.map((r) => {
    const n = round_rect(r);
    return [n.x, n.y, n.w, n.h];
  });
  const hit_text = JSON.stringify(hit);
  if (hit_text !== st.hit_text) {
    st.hit_text = hit_text;
    try {
      await invoke("set_hit", { rects: hit });
    } catch {
      // The previous rectangles stay in force in the core.
    }
  }

  st.last = placement;
  if (hide) dom.after_paint(() => dom.set_transparent(false));
  return placement;
}

// A window move the page did not make (a drag) takes the box along, snapped and remembered.
export async function on_window_moved(): Promise<void> {
  if (!st.box) return;
  let pos: unknown;
  try {
    pos = await invoke("win_pos");
  } catch {
    return;
  }
  const p = pos as { x?: unknown; y?: unknown } | null;
  if (!p || typeof p.x !== "number" || typeof p.y !== "number") return;
  const { x, y } = p;
  // A layout may have sent a new frame, with a new offset, while the core read the old place.
  if (st.sent.some((f) => Math.abs(f.x - x) < 1 && Math.abs(f.y - y) < 1)) return;
  const at = { x: x + st.offset.x, y: y + st.offset.y, w: BOX_W, h: BOX_H };
  if (Math.abs(at.x - st.box.x) < 1 && Math.abs(at.y - st.box.y) < 1) return;
  await poll_screens();
  st.box = settle_mascot(at, st.screens).rect;
  remember_spot();
  await relayout(true);
}

export function stroll_direction(need: number): number {
  const work = placement_work();
  return st.box && work ? stroll_direction_for(st.box, work, need) : 0;
}

export function stroll_step(step: number, direction: number): void {
  if (direction === 0 || !st.box) return;
  const work = placement_work();
  if (!work) return;
  const moved = clamp_into({ ...st.box, x: st.box.x + step * direction }, work);
  if (moved.x === st.box.x) return;
  st.box = moved;
  void relayout();
}

// Two animation frames normally; a hidden window gets none in this engine, so a short timer
// makes sure the page never stays transparent.
const REPAINT_FALLBACK_MS = 120;
// Where the mascot's glow canvas sits against the wrapper (the style sheet's starting place).
const GLOW_LEFT = -10;
const GLOW_TOP = -8;

export function dom_placement(wrapper: HTMLElement, bubble: HTMLElement, panel: HTMLElement): PlacementDom {
  const el = (which: Popup) => (which === "panel" ? panel : bubble);
  return {
    popup_showing: (which) => !el(which).hidden,
    measure_bubble() {
      const s = bubble.style;
      s.visibility = "hidden";
      s.left = "0px";
      s.top = "0px";
      s.width = "max-content";
      s.height = "auto";
      const r = bubble.getBoundingClientRect();
      return { w: r.width, h: r.height };
    },
    move_wrapper(x, y) {
      wrapper.style.left = `${x}px`;
      wrapper.style.top = `${y}px`;
      const glow = wrapper.querySelector<HTMLElement>("#zimoGlow");
      if (glow) {
        glow.style.left = `${x + GLOW_LEFT}px`;
        glow.style.top = `${y + GLOW_TOP}px`;
      }
    },
    show_popup(which, rect, side, tail) {
      const e = el(which);
      e.style.left = `${rect.x}px`;
      e.style.top = `${rect.y}px`;
      e.style.width = `${rect.w}px`;
      e.style.height = `${rect.h}px`;
      e.dataset["side"] = side;
      e.style.setProperty("--tail", `${tail}px`);
      e.style.visibility = "visible";
    },
    reveal(which) {
      el(which).style.visibility = "visible";
    },
    set_transparent(on) {
      document.body.classList.toggle("moving", on);
    },
    after_paint(fn) {
      let done = false;
      const once = () => {
        if (done) return;
        done = true;
        fn();
      };
      requestAnimationFrame(() => requestAnimationFrame(once));
      setTimeout(once, REPAINT_FALLBACK_MS);
    },
  };
}
