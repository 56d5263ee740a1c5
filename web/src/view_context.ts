// What the panel hands a view each time it shows it. A view works through this and never imports
// the panel, so routing stays in one place and the view can be built and tested on its own.

export interface ViewContext {
  // The view's own element; a render fills it.
  readonly root: HTMLElement;
  // Asks the panel for a view; the routing decides what actually shows.
  show_view(asked: string): void;
  // The text of a failure. A locked, setup or wiped failure also reads the core's state again and
  // turns an open panel to where the routing now leads.
  error_text(error: unknown): Promise<string>;
  // Keeps the panel open on blur while the operation runs (a prompt or a dialog takes the focus).
  busy<T>(operation: Promise<T>): Promise<T>;
}
