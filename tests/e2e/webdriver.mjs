// A small W3C WebDriver client over fetch: just the commands the end-to-end tests use.

export class WebDriverError extends Error {
  constructor(status, body) {
    const value = body && body.value ? body.value : {};
    super(`WebDriver ${status}: ${value.error || "error"}: ${value.message || JSON.stringify(body)}`);
    this.status = status;
    this.code = value.error;
  }
}

export class WebDriver {
  constructor(base) {
    this.base = base; // "http://127.0.0.1:<port>"
    this.session = null;
  }

  async request(method, path, body) {
    const res = await fetch(this.base + path, {
      method,
      headers: body === undefined ? {} : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    let parsed = null;
    try {
      parsed = text ? JSON.parse(text) : null;
    } catch {
      parsed = { value: { message: text } };
    }
    if (!res.ok) throw new WebDriverError(res.status, parsed);
    return parsed ? parsed.value : null;
  }

  async ready() {
    try {
      const status = await this.request("GET", "/status");
      return Boolean(status && status.ready);
    } catch {
      return false;
    }
  }

  async newSession(capabilities) {
    const value = await this.request("POST", "/session", {
      capabilities: { alwaysMatch: capabilities },
    });
    this.session = value.sessionId;
    return value;
  }

  async deleteSession() {
    if (!this.session) return;
    const id = this.session;
    this.session = null;
    await this.request("DELETE", `/session/${id}`);
  }

  async setScriptTimeout(ms) {
    await this.request("POST", `/session/${this.session}/timeouts`, { script: ms });
  }

  async url() {
    return this.request("GET", `/session/${this.session}/url`);
  }

  // Runs `script` as a function body in the page; `arguments` are `args`.
  async execute(script, args = []) {
    return this.request("POST", `/session/${this.session}/execute/sync`, { script, args });
  }

  // Like execute; the script calls its last argument with the result.
  async executeAsync(script, args = []) {
    return this.request("POST", `/session/${this.session}/execute/async`, { script, args });
  }
}
