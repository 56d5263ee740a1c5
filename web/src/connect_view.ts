// The connect view: ask the core for a device code, show it with the two ways to approve it,
// and explain a hint from the service while the approval waits.

import { invoke } from "./bridge";
import { button } from "./controls";
import { make_element, set_text } from "./dom";
import { account_page, account_url, service_host } from "./state";
import { is_plain_object } from "./storage";
import type { ViewContext } from "./view_context";

// What the page keeps of `link_start`'s answer: only the code the user has to pass on.
export interface LinkCode {
  userCode?: string;
}

export interface HintCallout {
  title: string;
  body: string;
  url: string;
}

export const link_state = {
  pending: null as LinkCode | null,
  last_hint: null as string | null,
};

export function forget_link(): void {
  link_state.pending = null;
  link_state.last_hint = null;
}


export function hint_callout(hint: string, user_code?: string): HintCallout | null {
  if (hint !== "no_account") return null;
  const host = service_host();
  const then =
    user_code !== undefined && user_code !== ""
      ? `then send /desktop ${user_code} again — this code keeps working until it expires.`
      : "then press Connect again.";
  return {
    title: `Link your ${host} account first`,
    body:
      `@quillmarbot says this Telegram account isn't linked to a ${host} account yet. ` +
      `Open your account page below and press “Link Telegram” there, ${then}`,
    url: account_url(),
  };
}

// The core hands the service's value on whatever its type; a code is only ever a short text.
function link_code(reply: unknown): LinkCode {
  const code = is_plain_object(reply) ? reply["userCode"] : undefined;
  if (typeof code === "string") return { userCode: code };
  if (typeof code === "number" && Number.isFinite(code)) return { userCode: String(code) };
  return {};
}

async function start_link(ctx: ViewContext, connect: HTMLButtonElement, error: HTMLElement): Promise<void> {
  if (connect.disabled) return;
  connect.disabled = true;
  set_text(connect, "Getting a code…");
  set_text(error, "");
  let reply: unknown;
  try {
    reply = await invoke("link_start");
  } catch (e) {
    set_text(error, `⚠️ ${await ctx.error_text(e)}`);
    connect.disabled = false;
    set_text(connect, "Try again");
    return;
  }
  link_state.pending = link_code(reply);
  link_state.last_hint = null;
  render_connect(ctx);
}

async function cancel_link(ctx: ViewContext, cancel: HTMLButtonElement): Promise<void> {
  if (cancel.disabled) return;
  cancel.disabled = true;
  try {
    await invoke("link_cancel");
  } catch {
    // The link may still be under way in the core, so the code stays on screen.
    cancel.disabled = false;
    return;
  }
  forget_link();
  render_connect(ctx);
}

function start_part(ctx: ViewContext): HTMLElement[] {
  const intro = make_element(
    "p",
    "muted",
    `You'll get a short code. Approve it in @quillmarbot (/desktop CODE) or on ${account_page()}. ` +
      "Zimo can chat, alert you and propose trades for you to confirm — she can never withdraw, " +
      "export keys or change your settings.",
  );
  const connect = button("Connect", "primary");
  const error = make_element("div", "note");
  error.setAttribute("role", "status");
  connect.addEventListener("click", () => void start_link(ctx, connect, error));
  return [intro, connect, error];
}

function callout_box(callout: HintCallout): HTMLElement {
  const box = make_element("div", "callout");
  const title = make_element("div");
  title.append(make_element("b", undefined, callout.title));
  box.append(title, make_element("div", undefined, callout.body), make_element("div", "url", callout.url));
  return box;
}

function pending_part(ctx: ViewContext, link: LinkCode): HTMLElement[] {
  const code = link.userCode ?? "";
  const callout = link_state.last_hint === null ? null : hint_callout(link_state.last_hint, code);
  const cancel = button("Cancel");
  cancel.addEventListener("click", () => void cancel_link(ctx, cancel));
  return [
    make_element("p", "muted", "Approve this code — it's only valid for 10 minutes:"),
    make_element("div", "code", code),
    make_element("p", "tg", `In Telegram: send @quillmarbot  /desktop ${code}`),
    make_element("p", undefined, `Or on ${account_page()} → Zimo Desktop → type the code.`),
    callout ? callout_box(callout) : make_element("p", "muted dots", "Waiting for approval"),
    cancel,
  ];
}

export function render_connect(ctx: ViewContext): void {
  const heading = make_element("h3", undefined, "Connect Zimo to your quillmar account");
  const rest = link_state.pending ? pending_part(ctx, link_state.pending) : start_part(ctx);
  ctx.root.replaceChildren(heading, ...rest);
}
