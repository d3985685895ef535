// Event and EventTarget as the web defines their core, which chai uses to
// announce its plugins; the bare engine has neither.

type Listener = ((event: Event) => void) | { handleEvent(event: Event): void };

export class Event {
  readonly type: string;
  defaultPrevented = false;
  constructor(type: unknown) {
    this.type = String(type);
  }
  preventDefault(): void {
    this.defaultPrevented = true;
  }
}

export class EventTarget {
  private readonly listeners = new Map<string, Listener[]>();

  addEventListener(type: unknown, listener: Listener | null): void {
    if (!listener) return;
    const list = this.listeners.get(String(type)) ?? [];
    if (!list.includes(listener)) list.push(listener);
    this.listeners.set(String(type), list);
  }

  removeEventListener(type: unknown, listener: Listener | null): void {
    const list = this.listeners.get(String(type));
    if (list && listener)
      this.listeners.set(
        String(type),
        list.filter((entry) => entry !== listener),
      );
  }

  dispatchEvent(event: Event): boolean {
    for (const listener of [...(this.listeners.get(event.type) ?? [])]) {
      if (typeof listener === "function") listener.call(this, event);
      else listener.handleEvent(event);
    }
    return !event.defaultPrevented;
  }
}
