// Just enough of a document for the page's bubble, toast and panel code to run under node:
// elements with text, children, the hidden flag, classes, listeners and bubbling clicks.

class FakeEvent {
  constructor(type, target) {
    this.type = type;
    this.target = target;
    this.stopped = false;
  }
  stopPropagation() {
    this.stopped = true;
  }
  preventDefault() {}
}

export class FakeElement {
  constructor(doc, tag, id = "") {
    this.doc = doc;
    this.tagName = tag.toUpperCase();
    this.id = id;
    this.className = "";
    this.hidden = false;
    this.title = "";
    this.type = "";
    this.value = "";
    this.tabIndex = 0;
    this.dataset = {};
    this.attributes = {};
    this.style = { setProperty() {} };
    this.children = [];
    this.parentNode = null;
    this.listeners = new Map();
    this.own_text = "";
    const el = this;
    this.classList = {
      contains: (c) => el.className.split(" ").includes(c),
      add: (c) => el.classList.toggle(c, true),
      remove: (c) => el.classList.toggle(c, false),
      toggle(c, on = !el.classList.contains(c)) {
        const rest = el.className.split(" ").filter((x) => x && x !== c);
        el.className = (on ? [...rest, c] : rest).join(" ");
        return on;
      },
    };
  }
  get textContent() {
    return this.own_text + this.children.map((c) => c.textContent).join("");
  }
  set textContent(text) {
    this.replaceChildren();
    this.own_text = String(text);
  }
  append(...nodes) {
    // A fragment gives up its children, as in a browser.
    for (const n of nodes.flatMap((n) => (n.tagName === "#FRAGMENT" ? [...n.children] : [n]))) {
      n.parentNode?.children.splice(n.parentNode.children.indexOf(n), 1);
      n.parentNode = this;
      this.children.push(n);
    }
  }
  prepend(...nodes) {
    for (const n of nodes) n.remove();
    for (const n of nodes) n.parentNode = this;
    this.children.unshift(...nodes);
  }
  remove() {
    this.parentNode?.children.splice(this.parentNode.children.indexOf(this), 1);
    this.parentNode = null;
  }
  replaceChildren(...nodes) {
    for (const c of this.children) c.parentNode = null;
    this.children = [];
    this.own_text = "";
    this.append(...nodes);
  }
  setAttribute(name, value) {
    this.attributes[name] = String(value);
  }
  removeAttribute(name) {
    delete this.attributes[name];
  }
  addEventListener(type, fn) {
    if (!this.listeners.has(type)) this.listeners.set(type, []);
    this.listeners.get(type).push(fn);
  }
  removeEventListener(type, fn) {
    this.listeners.set(type, (this.listeners.get(type) ?? []).filter((f) => f !== fn));
  }
  // Runs the listeners of this element and its ancestors until one stops the event.
  dispatch(type) {
    const event = new FakeEvent(type, this);
    for (let el = this; el && !event.stopped; el = el.parentNode) {
      for (const fn of el.listeners.get(type) ?? []) fn(event);
    }
    return event;
  }
  // Enter and leave do not bubble.
  fire(type) {
    for (const fn of this.listeners.get(type) ?? []) fn(new FakeEvent(type, this));
  }
  closest(tag) {
    for (let el = this; el; el = el.parentNode) if (el.tagName === tag.toUpperCase()) return el;
    return null;
  }
  focus() {
    this.doc.activeElement = this;
  }
  // Nothing is laid out here: every element measures as an empty box at the origin.
  getBoundingClientRect() {
    return { x: 0, y: 0, left: 0, top: 0, width: 0, height: 0, right: 0, bottom: 0 };
  }
  querySelector() {
    return null;
  }
  querySelectorAll() {
    return [];
  }
  find(cls) {
    for (const c of this.children) {
      if (c.classList.contains(cls)) return c;
      const deeper = c.find(cls);
      if (deeper) return deeper;
    }
    return null;
  }
  all(tag) {
    return this.children.flatMap((c) => [...(c.tagName === tag.toUpperCase() ? [c] : []), ...c.all(tag)]);
  }
}

const HIDDEN_AT_START = new Set(["bubble", "panel", "toast", "abadge", "lock", "setup", "connect", "alerts"]);
const TAGS = { msg: "input", bubble: "div", panel: "section", toast: "div" };

export class FakeDocument {
  constructor() {
    this.ids = new Map();
    this.activeElement = null;
    this.body = new FakeElement(this, "body");
    this.listeners = new Map();
  }
  addEventListener(type, fn, capture = false) {
    if (!this.listeners.has(type)) this.listeners.set(type, []);
    this.listeners.get(type).push({ fn, capture });
  }
  removeEventListener(type, fn, capture = false) {
    const list = this.listeners.get(type) ?? [];
    this.listeners.set(
      type,
      list.filter((l) => l.fn !== fn || l.capture !== capture),
    );
  }
  getElementById(id) {
    if (!this.ids.has(id)) {
      const el = new FakeElement(this, TAGS[id] ?? "div", id);
      el.hidden = HIDDEN_AT_START.has(id);
      this.ids.set(id, el);
    }
    return this.ids.get(id);
  }
  createElement(tag) {
    return new FakeElement(this, tag);
  }
  createTextNode(text) {
    const node = new FakeElement(this, "#text");
    node.own_text = String(text);
    return node;
  }
  createDocumentFragment() {
    return new FakeElement(this, "#fragment");
  }
  querySelectorAll() {
    return [];
  }
  hasFocus() {
    return true;
  }
}

export function install_document() {
  const doc = new FakeDocument();
  globalThis.document = doc;
  return doc;
}

// The texts of every element under root, in document order.
export function texts(root) {
  const out = [];
  const walk = (e) => {
    if (e.own_text !== "") out.push(e.own_text);
    e.children.forEach(walk);
  };
  walk(root);
  return out;
}
