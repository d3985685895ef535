import { fireEvent, screen } from "@testing-library/react";

// What jsdom lacks for the interface primitives used in component tests.
export function installDomShims(): void {
  const proto = Element.prototype as unknown as Record<string, unknown>;
  proto.hasPointerCapture ??= () => false;
  proto.setPointerCapture ??= () => undefined;
  proto.releasePointerCapture ??= () => undefined;
  proto.scrollIntoView ??= () => undefined;
  // The text editor measures ranges of text for its caret.
  const range = Range.prototype as unknown as Record<string, unknown>;
  range.getClientRects ??= () => [];
  range.getBoundingClientRect ??= () => ({ x: 0, y: 0, width: 0, height: 0, top: 0, left: 0, right: 0, bottom: 0 });
  const scope = globalThis as unknown as Record<string, unknown>;
  scope.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
}

/** Opens a select by its accessible name and picks an option with the keyboard, as a user would. */
export function chooseOption(selectName: string, optionName: string): void {
  const trigger = screen.getByRole("combobox", { name: selectName });
  fireEvent.keyDown(trigger, { key: "Enter" });
  const option = screen.getByRole("option", { name: optionName });
  option.focus();
  fireEvent.keyDown(option, { key: "Enter" });
}
