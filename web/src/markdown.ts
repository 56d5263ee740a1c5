// The little markdown the assistant writes: bullets, headings without their marks, bold and
// code spans. Everything ends up as text nodes, so nothing in a reply becomes an element or a
// link.

import { clean_text } from "./text";

export const MARKDOWN_LIMIT = 4000;

export interface Span {
  kind: "text" | "bold" | "code";
  text: string;
}

export interface MarkdownLine {
  bullet: boolean;
  spans: Span[];
}

const SPAN = /\*\*([^*]+)\*\*|`([^`]+)`/g;
const BULLET = /^\s*[-*•]\s+/;
const HEADING = /^#{1,6}\s+/;

export function markdown_spans(line: string): Span[] {
  const spans: Span[] = [];
  let at = 0;
  for (const m of line.matchAll(SPAN)) {
    const start = m.index ?? 0;
    if (start > at) spans.push({ kind: "text", text: line.slice(at, start) });
    if (m[1] !== undefined) spans.push({ kind: "bold", text: m[1] });
    else spans.push({ kind: "code", text: m[2] ?? "" });
    at = start + m[0].length;
  }
  if (at < line.length) spans.push({ kind: "text", text: line.slice(at) });
  return spans;
}

export function markdown_lines(text: string): MarkdownLine[] {
  return clean_text(text, MARKDOWN_LIMIT)
    .split("\n")
    .map((line) => {
      const bullet = BULLET.exec(line);
      if (bullet) return { bullet: true, spans: markdown_spans(line.slice(bullet[0].length)) };
      return { bullet: false, spans: markdown_spans(line.replace(HEADING, "")) };
    });
}

function span_node(span: Span): Node {
  if (span.kind === "text") return document.createTextNode(span.text);
  const el = document.createElement(span.kind === "bold" ? "b" : "code");
  el.textContent = span.text;
  return el;
}

export function render_markdown(text: string): DocumentFragment {
  const out = document.createDocumentFragment();
  const lines = markdown_lines(text);
  lines.forEach((line, i) => {
    if (line.bullet) {
      const li = document.createElement("div");
      li.className = "li";
      li.append(document.createTextNode("• "), ...line.spans.map(span_node));
      out.append(li);
      return;
    }
    out.append(...line.spans.map(span_node));
    if (i < lines.length - 1) out.append(document.createElement("br"));
  });
  return out;
}
