// The deposit QR code: the library chooses the size and places the modules; the page only
// draws them, 4 pixels a module inside a quiet zone of 4 modules.

import qrcode from "qrcode-generator";
import { make_element } from "./dom";

export const QR_MODULE_PX = 4;
export const QR_MARGIN_MODULES = 4;

export interface QrMatrix {
  size: number;
  dark(row: number, col: number): boolean;
}

export function qr_matrix(text: string): QrMatrix {
  const code = qrcode(0, "M");
  code.addData(text, "Byte");
  code.make();
  return { size: code.getModuleCount(), dark: (r, c) => code.isDark(r, c) };
}

export function qr_canvas(address: string): HTMLCanvasElement {
  const m = qr_matrix(address);
  const side = (m.size + 2 * QR_MARGIN_MODULES) * QR_MODULE_PX;
  const canvas = make_element("canvas", "qr");
  canvas.width = side;
  canvas.height = side;
  canvas.setAttribute("aria-label", `QR code for ${address}`);
  canvas.setAttribute("role", "img");
  const ctx = canvas.getContext("2d");
  if (ctx) {
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, side, side);
    ctx.fillStyle = "#000";
    for (let r = 0; r < m.size; r++) {
      for (let c = 0; c < m.size; c++) {
        if (m.dark(r, c)) {
          ctx.fillRect((c + QR_MARGIN_MODULES) * QR_MODULE_PX, (r + QR_MARGIN_MODULES) * QR_MODULE_PX, QR_MODULE_PX, QR_MODULE_PX);
        }
      }
    }
  }
  return canvas;
}
