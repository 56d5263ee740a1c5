// The mascot's sprite sheet and the pure rules that turn a mood and a frame into a picture.
// Art is rows of 16 one-letter colour keys; "." is an empty cell.

export const SPRITE_W = 16;
export const SPRITE_H = 24;

export type FaceName = "neutral" | "happy" | "sad" | "blink" | "sleep" | "hype" | "rekt";
export type LegsName = "stand" | "walkA" | "walkB";
export type ArmsName = "down" | "up" | "left";
export type Mood = "idle" | "talk" | "happy" | "hype" | "alert" | "sad" | "rekt";
export type Slot = "hat" | "eyes" | "neck" | "top";

export interface Overlay {
  y: number;
  rows: readonly string[];
}

export interface Pose {
  face: FaceName;
  legs: LegsName;
  arms: ArmsName;
  dy: number;
}

export type Outfit = Partial<Record<Slot, string>>;

// One colour per cell, or null where the picture is empty; indexed [row][column].
export type Grid = (string | null)[][];

export const palette: Readonly<Record<string, string>> = {
  k: "#000000",
  r: "#ec273f",
  N: "#4a2c1e",
  y: "#dbe64e",
  R: "#a9171d",
  e: "#b9c2c7",
  s: "#b6a833",
  o: "#ffc24b",
  E: "#5e666b",
  d: "#9d8325",
  O: "#c98a1a",
  x: "#1d2024",
  b: "#a26d3f",
  p: "#c4699c",
  v: "#8f4fd6",
  B: "#743f1d",
  P: "#8a3f6c",
  u: "#ff8a3d",
  w: "#fffffd",
  c: "#4fa4f5",
  U: "#c45a18",
  W: "#d3eed3",
  C: "#2a5aa8",
  z: "#ff6b5e",
  g: "#3b4a3f",
  n: "#7a4f35",
  i: "#b8f2ff",
  G: "#c8ff00",
  H: "#8fb800",
  t: "#1e2a14",
};

export const trunk: readonly string[] = [
  "................",
  "..........kkk...",
  ".........kbBk...",
  ".........kbBk...",
  "........ksyyk...",
  ".......ksyyyyk..",
  "......ksyyyyyk..",
  "......ksyyyyyyk.",
  ".....ksyyyyyyyk.",
  ".....ksyyyyyyyk.",
  ".....ksyyyyyyyk.",
  ".....ksyyyyyyyk.",
  ".....ksyyyyyyyk.",
  ".....ksyyyyyyyk.",
  ".....ksyyyyyyyk.",
  ".....ksyyyyyyyk.",
  "....kksyyyyyyyk.",
  "....kdsyyyyyyyk.",
  ".....kdsyyyyyk..",
  "......kddsssk...",
  ".......kkkkk....",
  "................",
  "................",
  "................",
];

export const faces: Readonly<Record<FaceName, Overlay>> = {
  neutral: {
    y: 9,
    rows: [
      ".....kkkkykkkkk.",
      ".....kwwkykwwkk.",
      ".....kwwkykwwkk.",
      ".....kkkkykkkkk.",
      "................",
      ".....ksyykkkyyk.",
    ],
  },
  happy: {
    y: 9,
    rows: [
      ".....kkkkykkkkk.",
      ".....kwwkykwwkk.",
      ".....kwwkykwwkk.",
      ".....kkkkykkkkk.",
      "................",
      ".....ksykyyykyk.",
      ".....ksyykkkyyk.",
    ],
  },
  sad: {
    y: 9,
    rows: [
      ".....kkkkykkkkk.",
      ".....kwwkykwwkk.",
      ".....kwwkykwwkk.",
      ".....kkkkykkkkk.",
      "................",
      ".....ksyykkkyyk.",
      ".....ksykyyykyk.",
    ],
  },
  blink: {
    y: 9,
    rows: [
      ".....ksyyyyyyyk.",
      ".....ksyyyyyyyk.",
      ".....kkkkykkkkk.",
      ".....ksyyyyyyyk.",
      "................",
      ".....ksyykkkyyk.",
    ],
  },
  sleep: {
    y: 9,
    rows: [
      ".....ksyyyyyyyk.",
      ".....ksyyyyyyyk.",
      ".....kkkkykkkkk.",
      ".....ksyyyyyyyk.",
      "................",
      ".....ksyyykyyyk.",
    ],
  },
  hype: {
    y: 9,
    rows: [
      ".....kkkkykkkkk.",
      ".....kwwkykwwkk.",
      ".....kwwkykwwkk.",
      ".....kkkkykkkkk.",
      "................",
      ".....ksykkkkkyk.",
      ".....ksyykrkyyk.",
    ],
  },
  rekt: {
    y: 9,
    rows: [
      ".....kkkkykkkkk.",
      ".....kwwkykwwkk.",
      ".....kkkkykkkkk.",
      ".....kckkykkkkk.",
      "......c.........",
      ".....kcyykkkyyk.",
      ".....ksykyyykyk.",
    ],
  },
};

export const legs: Readonly<Record<LegsName, Overlay>> = {
  stand: { y: 21, rows: [".......k...k....", ".......k...k....", "......kk..kk...."] },
  walkA: { y: 21, rows: [".......k...k....", "......k.....k...", ".....kk....kk..."] },
  walkB: { y: 21, rows: ["........k.k.....", "........k.k.....", ".......kk.kk...."] },
};

export const items: Readonly<Record<string, Overlay>> = {
  cap: {
    y: 2,
    rows: [
      "................",
      "........kkkkk...",
      ".......kGGGGGk..",
      "......kGGGGGHHk.",
      "..kkkkkGGGGGGHk.",
      "..kHHHHHHHHHHHk.",
      "...kkkkkkkkkkk..",
    ],
  },
  beanie: {
    y: 0,
    rows: [
      ".........kwk....",
      "........kkwkk...",
      ".......kpppppk..",
      "......kpPpPpPpk.",
      "......kpPpPpPpk.",
      ".....kwWwWwWwWk.",
      ".....kkkkkkkkkk.",
    ],
  },
  party: {
    y: 0,
    rows: [
      "..........w.....",
      ".........kok....",
      ".........kcck...",
      "........koook...",
      "........kcccck..",
      ".......kooooook.",
      ".......kkkkkkkk.",
    ],
  },
  bucket: {
    y: 1,
    rows: [
      "................",
      "........kkkkk...",
      ".......kuuuuuk..",
      ".......kUUUUUk..",
      "....kkkuuuuuuukk",
      "....kuuuuuuuuuuk",
      ".....kkkkkkkkkk.",
    ],
  },
  tophat: {
    y: 0,
    rows: [
      "........kkkkk...",
      "........kxxxxk..",
      "........kxxxxk..",
      "........kxxxxk..",
      "........krrrrk..",
      "........kxxxxk..",
      ".....kkkkkkkkkkk",
      "......kkkkkkkkk.",
    ],
  },
  shades: {
    y: 9,
    rows: [
      ".....kkkkkkkkkkk",
      ".....kwxk.kwxkk.",
      ".....kxxk.kxxkk.",
      "......kk...kk...",
    ],
  },
  specs3d: {
    y: 9,
    rows: [
      ".....wwwwwwwwwww",
      ".....wrrwywccww.",
      ".....wrrwywccww.",
      ".....wwwwywwwww.",
    ],
  },
  monocle: {
    y: 9,
    rows: [
      "..........oooo..",
      "..........oiwo..",
      "..........owwo..",
      "..........oooo..",
      ".............o..",
      ".............o..",
      "..............o.",
    ],
  },
  visor: {
    y: 9,
    rows: [
      ".....kkkkkkkkkkk",
      ".....rzzrrrzzrrk",
      ".....RrrRRRrrRRk",
      ".....kkkkkkkkkk.",
    ],
  },
  bowtie: {
    y: 15,
    rows: [
      ".......rr.rr....",
      ".......rRkRr....",
      ".......rr.rr....",
    ],
  },
  scarf: {
    y: 14,
    rows: [
      "................",
      ".....kzzzzzzzzk.",
      ".....kRzRzRzRzk.",
      "......kzzk......",
      "......kRzk......",
      "......kzzk......",
    ],
  },
  chain: {
    y: 15,
    rows: [
      "......o......o..",
      ".......o....o...",
      "........oOoo....",
      ".........OO.....",
      ".........OO.....",
    ],
  },
  ice: {
    y: 15,
    rows: [
      "......i......i..",
      ".......w....w...",
      "........iwiw....",
      "........kiik....",
      "........iwwi....",
      ".........ii.....",
    ],
  },
  tee: {
    y: 15,
    rows: [
      ".....kcpoGcpok..",
      "....kkpoGcpoGk..",
      "....kGcpoGcpok..",
      ".....kGcpoGck...",
      "......kpoGck....",
    ],
  },
  hoodie: {
    y: 15,
    rows: [
      ".....kPppwpwpPk.",
      "....kkPppwpwpPk.",
      "....kPPppppppPk.",
      ".....kPpPPPpPk..",
      "......kPPPPPk...",
    ],
  },
  tracksuit: {
    y: 15,
    rows: [
      ".....kwGGGEGGwk.",
      "....kkwGGGEGGwk.",
      "....kHwGGGEGGwk.",
      ".....kwGGEGGwk..",
      "......kHHHHHk...",
    ],
  },
  puffer: {
    y: 15,
    rows: [
      ".....kcccccccck.",
      "....kkCCCCCCCCk.",
      "....kcccccccccck",
      ".....kCCCCCCCk..",
      "......kcccccck..",
    ],
  },
  suit: {
    y: 15,
    rows: [
      ".....kCCCwrwCCk.",
      "....kkCCwwrwCCk.",
      "....kCCCCwrCCCk.",
      ".....kCCCCrCCk..",
      "......kCCCCCk...",
    ],
  },
};

export const arms: Readonly<Record<ArmsName, readonly (readonly [number, number])[]>> = {
  down: [
    [4, 12],
    [3, 13],
    [3, 14],
    [3, 15],
    [15, 12],
    [15, 13],
    [15, 14],
  ],
  up: [
    [4, 10],
    [3, 9],
    [3, 8],
    [3, 7],
    [15, 10],
    [15, 9],
    [15, 8],
    [15, 7],
  ],
  left: [
    [4, 12],
    [3, 13],
    [3, 14],
    [3, 15],
  ],
};

// Slots in the order of the settings menus; they are drawn in the opposite order.
export const SLOTS: readonly Slot[] = ["hat", "eyes", "neck", "top"];

export const Wardrobe: Readonly<Record<Slot, readonly (readonly [string, string])[]>> = {
  hat: [
    ["cap", "Chartreuse Cap"],
    ["beanie", "Cozy Beanie"],
    ["party", "Party Cone"],
    ["bucket", "Degen Bucket"],
    ["tophat", "Old Money Top Hat"],
  ],
  eyes: [
    ["shades", "Cheap Shades"],
    ["specs3d", "3D Specs"],
    ["monocle", "Monocle"],
    ["visor", "Laser Visor"],
  ],
  neck: [
    ["bowtie", "Bow Tie"],
    ["scarf", "Cope Scarf"],
    ["chain", "Gold Chain"],
    ["ice", "Ice Chain"],
  ],
  top: [
    ["tee", "WAGMI Tee"],
    ["hoodie", "Plum Hoodie"],
    ["tracksuit", "Pump Tracksuit"],
    ["puffer", "Bear Market Puffer"],
    ["suit", "Exit Liquidity Suit"],
  ],
};

export function in_wardrobe(slot: Slot, id: unknown): id is string {
  return typeof id === "string" && Wardrobe[slot].some(([item]) => item === id) && has_item(id);
}

function has_item(id: string): boolean {
  return Object.prototype.hasOwnProperty.call(items, id);
}

export function empty_grid(): Grid {
  return Array.from({ length: SPRITE_H }, () => new Array<string | null>(SPRITE_W).fill(null));
}

function set_cell(grid: Grid, c: number, r: number, colour: string): void {
  if (c < 0 || c >= SPRITE_W || r < 0 || r >= SPRITE_H) return;
  const row = grid[r];
  if (row) row[c] = colour;
}

export function paint_layer(grid: Grid, overlay: Overlay): void {
  overlay.rows.forEach((row, r) => {
    for (let c = 0; c < row.length; c++) {
      const key = row[c] ?? ".";
      if (key === ".") continue;
      const colour = Object.prototype.hasOwnProperty.call(palette, key) ? palette[key] : undefined;
      if (colour) set_cell(grid, c, overlay.y + r, colour);
    }
  });
}

export function compose_sprite(face: FaceName, legs_name: LegsName, arms_name: ArmsName, outfit: Outfit): Grid {
  const grid = empty_grid();
  paint_layer(grid, { y: 0, rows: trunk });
  paint_layer(grid, faces[face]);
  const outline = palette["k"] ?? "#000000";
  for (const [c, r] of arms[arms_name]) set_cell(grid, c, r, outline);
  paint_layer(grid, legs[legs_name]);
  for (const slot of ["top", "neck", "eyes", "hat"] as const) {
    const id = outfit[slot];
    if (in_wardrobe(slot, id)) {
      const overlay = items[id];
      if (overlay) paint_layer(grid, overlay);
    }
  }
  return grid;
}

export function pose_for_mood(mood: Mood, f: number, asleep: boolean): Pose {
  const odd = f % 2 === 1;
  if (asleep) return { face: "sleep", legs: "stand", arms: "down", dy: f % 20 < 10 ? 0 : 1 };
  switch (mood) {
    case "talk":
      return { face: odd ? "happy" : "neutral", legs: "stand", arms: f % 4 < 2 ? "up" : "down", dy: 0 };
    case "happy":
      return { face: "happy", legs: "stand", arms: "up", dy: f % 4 < 2 ? -1 : 0 };
    case "hype":
      return { face: "hype", legs: odd ? "walkA" : "walkB", arms: "up", dy: odd ? -4 : 0 };
    case "alert":
      return { face: "hype", legs: "stand", arms: "left", dy: odd ? -2 : 0 };
    case "sad":
      return { face: "sad", legs: "stand", arms: "down", dy: 1 };
    case "rekt":
      return { face: "rekt", legs: "stand", arms: "down", dy: 2 };
    case "idle":
      if (f % 110 < 16) return { face: "neutral", legs: odd ? "walkA" : "walkB", arms: "down", dy: 0 };
      return {
        face: f % 37 === 0 || f % 37 === 1 ? "blink" : "neutral",
        legs: "stand",
        arms: "down",
        dy: f % 12 < 6 ? 0 : 1,
      };
  }
}
