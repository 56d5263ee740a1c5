// Pure geometry of the mascot window: which screen, where the box settles, where a popup goes,
// and which parts of the window take clicks. All values are logical points.

import { compose_sprite, SPRITE_H, SPRITE_W, type Grid, type Outfit } from "./sprite";
import { is_plain_object } from "./storage";

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Point {
  x: number;
  y: number;
}

export type Side = "above" | "below" | "left" | "right";

export interface Placement {
  side: Side;
  rect: Rect;
  tail: number;
}

export interface ScreenInfo {
  id: string;
  primary: boolean;
  scale: number;
  frame: Rect;
  work: Rect;
}

export interface Spot {
  rx: number;
  ry: number;
}

export interface PopupSize {
  w: number;
  h: number;
  minW: number;
  minH: number;
}

export const BOX_W = 84;
export const BOX_H = 128;
export const EDGE_SNAP = 18;
export const PANEL_SIZE: PopupSize = { w: 340, h: 480, minW: 300, minH: 300 };
export const PANEL_GAP = 6;
export const BUBBLE_MAX_W = 240;
export const BUBBLE_MIN_W = 160;
export const BUBBLE_MIN_H = 48;
export const BUBBLE_GAP = 4;
export const SIDE_ORDER_GAP = 8;
export const BUBBLE_ANCHOR = 34;
export const TAIL_END = 14;
export const WINDOW_MARGIN = 8;
export const DEFAULT_SPOT: Spot = { rx: 0.97, ry: 1 };
export const MIN_WORK = 50;

export const FALLBACK_SCREEN: ScreenInfo = {
  id: "fallback",
  primary: true,
  scale: 1,
  frame: { x: 0, y: 0, w: 1440, h: 900 },
  work: { x: 0, y: 25, w: 1440, h: 800 },
};

export const right = (r: Rect): number => r.x + r.w;
export const bottom = (r: Rect): number => r.y + r.h;
export const centre_x = (r: Rect): number => r.x + r.w / 2;
export const centre_y = (r: Rect): number => r.y + r.h / 2;

export function clamp_into(rect: Rect, area: Rect): Rect {
  return {
    x: Math.min(Math.max(rect.x, area.x), Math.max(area.x, right(area) - rect.w)),
    y: Math.min(Math.max(rect.y, area.y), Math.max(area.y, bottom(area) - rect.h)),
    w: rect.w,
    h: rect.h,
  };
}

function overlap(a: Rect, b: Rect): number {
  const w = Math.min(right(a), right(b)) - Math.max(a.x, b.x);
  const h = Math.min(bottom(a), bottom(b)) - Math.max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

function distance_sq_to(area: Rect, p: Point): number {
  const dx = p.x - Math.min(Math.max(p.x, area.x), right(area));
  const dy = p.y - Math.min(Math.max(p.y, area.y), bottom(area));
  return dx * dx + dy * dy;
}

// Never called without screens: the list is never empty after start-up.
export function screen_for(box: Rect, screens: readonly ScreenInfo[]): ScreenInfo {
  let best: ScreenInfo | undefined;
  let best_overlap = 0;
  for (const s of screens) {
    const o = overlap(box, s.frame);
    if (o > best_overlap) {
      best = s;
      best_overlap = o;
    }
  }
  if (best) return best;
  const c = { x: centre_x(box), y: centre_y(box) };
  let nearest = screens[0] ?? FALLBACK_SCREEN;
  let nearest_d = Infinity;
  for (const s of screens) {
    const d = distance_sq_to(s.work, c);
    if (d < nearest_d) {
      nearest = s;
      nearest_d = d;
    }
  }
  return nearest;
}

export function settle_mascot(
  box: Rect,
  screens: readonly ScreenInfo[],
): { rect: Rect; screen: ScreenInfo } {
  const screen = screen_for(box, screens);
  const work = screen.work;
  const rect = clamp_into(box, work);
  if (Math.abs(bottom(work) - bottom(rect)) <= EDGE_SNAP) rect.y = bottom(work) - rect.h;
  else if (Math.abs(rect.y - work.y) <= EDGE_SNAP) rect.y = work.y;
  if (Math.abs(rect.x - work.x) <= EDGE_SNAP) rect.x = work.x;
  else if (Math.abs(right(work) - right(rect)) <= EDGE_SNAP) rect.x = right(work) - rect.w;
  return { rect, screen };
}

export function screen_key(s: ScreenInfo): string {
  return `${s.id}|${Math.round(s.frame.w)}x${Math.round(s.frame.h)}`;
}

export function spot_of(box: Rect, work: Rect): Spot {
  const free_x = work.w - box.w;
  const free_y = work.h - box.h;
  return {
    rx: free_x > 0 ? (box.x - work.x) / free_x : 0,
    ry: free_y > 0 ? (box.y - work.y) / free_y : 0,
  };
}

// A stored spot counts only with two finite numbers: anything else would give the window a
// frame that `place` refuses, and the mascot would stay stuck where it is.
export function valid_spot(v: unknown): Spot | null {
  if (!is_plain_object(v)) return null;
  const { rx, ry } = v;
  if (typeof rx !== "number" || typeof ry !== "number") return null;
  if (!Number.isFinite(rx) || !Number.isFinite(ry)) return null;
  return { rx, ry };
}

// The parsed `zimo.spots`; anything but a plain object reads as no spots at all.
export function spots_from(stored: unknown): Record<string, unknown> {
  return is_plain_object(stored) ? stored : {};
}

export function stored_spot(spots: Record<string, unknown>, key: string): Spot | null {
  return Object.prototype.hasOwnProperty.call(spots, key) ? valid_spot(spots[key]) : null;
}

export function restore_spot(
  screens: readonly ScreenInfo[],
  spots: Record<string, unknown>,
  last_key: string | null,
): Rect {
  const has_spot = (s: ScreenInfo) => stored_spot(spots, screen_key(s)) !== null;
  const screen =
    screens.find((s) => last_key !== null && screen_key(s) === last_key) ??
    screens.find(has_spot) ??
    screens.find((s) => s.primary) ??
    screens[0] ??
    FALLBACK_SCREEN;
  const spot = stored_spot(spots, screen_key(screen)) ?? DEFAULT_SPOT;
  const work = screen.work;
  const unit = (v: number) => Math.min(Math.max(v, 0), 1);
  return {
    x: work.x + unit(spot.rx) * Math.max(0, work.w - BOX_W),
    y: work.y + unit(spot.ry) * Math.max(0, work.h - BOX_H),
    w: BOX_W,
    h: BOX_H,
  };
}

function finite_rect(v: unknown): Rect | null {
  if (!is_plain_object(v)) return null;
  const { x, y, w, h } = v;
  const nums = [x, y, w, h];
  if (!nums.every((n) => typeof n === "number" && Number.isFinite(n))) return null;
  return { x: x as number, y: y as number, w: w as number, h: h as number };
}

// The reply of `screens` as the page keeps it: only screens with a usable work area. The core
// sends a number it could not read as null; such a screen cannot be placed on and is dropped.
export function read_screens(reply: unknown): ScreenInfo[] {
  if (!Array.isArray(reply)) return [];
  const kept: ScreenInfo[] = [];
  for (const s of reply) {
    if (!is_plain_object(s)) continue;
    const frame = finite_rect(s["frame"]);
    const work = finite_rect(s["work"]);
    if (!frame || !work || work.w <= MIN_WORK || work.h <= MIN_WORK) continue;
    const scale = typeof s["scale"] === "number" ? s["scale"] : 1;
    kept.push({
      id: typeof s["id"] === "string" ? s["id"] : "",
      primary: s["primary"] === true,
      scale,
      frame,
      work,
    });
  }
  return kept;
}

type Room = Record<Side, number>;

export function room(box: Rect, work: Rect, gap: number): Room {
  return {
    above: box.y - work.y - gap,
    below: bottom(work) - bottom(box) - gap,
    left: box.x - work.x - gap,
    right: right(work) - right(box) - gap,
  };
}

export function panel_sides(box: Rect, work: Rect): Side[] {
  const r = room(box, work, SIDE_ORDER_GAP);
  const vertical: Side[] = r.above >= r.below ? ["above", "below"] : ["below", "above"];
  const horizontal: Side[] = r.right >= r.left ? ["right", "left"] : ["left", "right"];
  return [...vertical, ...horizontal];
}

export function bubble_sides(box: Rect, work: Rect): Side[] {
  const r = room(box, work, SIDE_ORDER_GAP);
  const horizontal: Side[] = r.right >= r.left ? ["right", "left"] : ["left", "right"];
  const vertical: Side[] = r.above >= r.below ? ["above", "below"] : ["below", "above"];
  return [...horizontal, ...vertical];
}

const is_vertical = (s: Side): boolean => s === "above" || s === "below";

export function place_popup(
  box: Rect,
  size: PopupSize,
  work: Rect,
  sides: readonly Side[],
  gap: number,
  anchor_y: number = centre_y(box),
): Placement {
  const r = room(box, work, gap);
  const fits_whole = (s: Side) =>
    is_vertical(s) ? r[s] >= size.h && work.w >= size.w : r[s] >= size.w && work.h >= size.h;
  const score = (s: Side) =>
    is_vertical(s)
      ? Math.min(1, Math.max(0, r[s]) / size.h) * Math.min(1, work.w / size.w)
      : Math.min(1, Math.max(0, r[s]) / size.w) * Math.min(1, work.h / size.h);
  const fits_min = (s: Side) =>
    is_vertical(s) ? r[s] >= Math.min(size.minH, size.h) : r[s] >= Math.min(size.minW, size.w);
  // The first side of highest score; a later side must beat it, not tie it.
  const best_of = (list: readonly Side[]): Side | undefined => {
    let best: Side | undefined;
    for (const s of list) if (best === undefined || score(s) > score(best)) best = s;
    return best;
  };
  const side: Side =
    sides.find(fits_whole) ?? best_of(sides.filter(fits_min)) ?? best_of(sides) ?? "above";

  let w: number;
  let h: number;
  if (is_vertical(side)) {
    w = Math.min(size.w, work.w);
    h = Math.max(Math.min(size.h, r[side]), Math.min(size.minH, size.h));
  } else {
    w = Math.max(Math.min(size.w, r[side]), Math.min(size.minW, size.w));
    h = Math.min(size.h, work.h);
  }

  const cx = centre_x(box);
  const top_beside = anchor_y - Math.min(28, h / 2);
  const at: Record<Side, Point> = {
    above: { x: cx - w / 2, y: box.y - gap - h },
    below: { x: cx - w / 2, y: bottom(box) + gap },
    left: { x: box.x - gap - w, y: top_beside },
    right: { x: right(box) + gap, y: top_beside },
  };
  const rect = clamp_into({ ...at[side], w, h }, work);
  const length = is_vertical(side) ? rect.w : rect.h;
  const along = is_vertical(side) ? cx - rect.x : anchor_y - rect.y;
  const tail = Math.min(Math.max(along, TAIL_END), length - TAIL_END);
  return { side, rect, tail };
}

export function grow(r: Rect, by: number): Rect {
  return { x: r.x - by, y: r.y - by, w: r.w + 2 * by, h: r.h + 2 * by };
}

export function union(a: Rect, b: Rect): Rect {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(right(a), right(b)) - x, h: Math.max(bottom(a), bottom(b)) - y };
}

export function round_rect(r: Rect): Rect {
  return { x: Math.round(r.x), y: Math.round(r.y), w: Math.round(r.w), h: Math.round(r.h) };
}

// The window around the box and, when one shows, the popup with its margin.
export function frame_for(box: Rect, popup: Rect | null): Rect {
  return round_rect(popup ? union(box, grow(popup, WINDOW_MARGIN)) : box);
}

// Per band of 4 sprite rows, the columns any of three characteristic pictures paints, mirrored
// so the band also fits the mascot drawn facing the other way.
function band_columns(outfit: Outfit): ([number, number] | null)[] {
  const pictures: Grid[] = [
    compose_sprite("neutral", "stand", "down", outfit),
    compose_sprite("hype", "walkA", "up", outfit),
    compose_sprite("neutral", "walkB", "left", outfit),
  ];
  const bands: ([number, number] | null)[] = [];
  for (let top = 0; top < SPRITE_H; top += 4) {
    let first = Infinity;
    let last = -Infinity;
    for (const grid of pictures) {
      for (let r = top; r < top + 4; r++) {
        const row = grid[r] ?? [];
        for (let c = 0; c < SPRITE_W; c++) {
          if (row[c] === null || row[c] === undefined) continue;
          first = Math.min(first, c, SPRITE_W - 1 - c);
          last = Math.max(last, c, SPRITE_W - 1 - c);
        }
      }
    }
    bands.push(Number.isFinite(first) ? [first, last] : null);
  }
  return bands;
}

let band_cache: { key: string; bands: ([number, number] | null)[] } | null = null;

export function hit_rects(offset: Point, outfit: Outfit): Rect[] {
  const key = JSON.stringify(outfit);
  if (!band_cache || band_cache.key !== key) band_cache = { key, bands: band_columns(outfit) };
  const rects: Rect[] = [];
  band_cache.bands.forEach((cols, band) => {
    if (!cols) return;
    const [first, last] = cols;
    rects.push({
      x: offset.x + 2 + 5 * first - 2,
      y: offset.y + 4 + 5 * band * 4 - 4,
      w: 5 * (last - first + 1) + 4,
      h: 28,
    });
  });
  return rects;
}

export function stroll_direction_for(box: Rect, work: Rect, need: number): number {
  const left = box.x - work.x;
  const right_room = right(work) - right(box);
  if (right_room >= need && right_room >= left) return 1;
  if (left >= need) return -1;
  if (right_room >= need) return 1;
  return 0;
}
