// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeAll, describe, expect, test } from "vitest";
import { SecretField } from "../../../src/views/secret/SecretField";
import type { SecretEdit } from "../../../src/model/documents";
import type { SecretChange } from "../../../src/workbench/secrets";
import { installDomShims } from "../support/dom";

beforeAll(installDomShims);
afterEach(cleanup);

interface Record {
  value: string | null;
  hasValue: boolean;
  secretEdit: SecretEdit;
  secretOriginal?: string | null;
}

function Harness({ initial, seen }: { initial: Record; seen: SecretChange[] }) {
  const [record, setRecord] = useState(initial);
  return (
    <SecretField
      label="Token"
      placeholder="{{token}}"
      {...record}
      onChange={(change) => {
        seen.push(change);
        setRecord((previous) => ({ ...previous, ...change }));
      }}
    />
  );
}

const input = () => screen.getByLabelText("Token") as HTMLInputElement;

describe("the secret field", () => {
  test("a saved secret shows the mask until Replace; emptying the field brings the mask back", () => {
    const seen: SecretChange[] = [];
    render(<Harness initial={{ value: null, hasValue: true, secretEdit: "keep" }} seen={seen} />);
    expect(screen.getByText("•••• saved")).toBeTruthy();
    expect(screen.queryByLabelText("Token")).toBeNull();
    expect(screen.queryByRole("button", { name: "Reveal secret" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Replace" }));
    expect(input().value).toBe("");
    fireEvent.change(input(), { target: { value: "new" } });
    expect(seen.at(-1)).toEqual({ value: "new", secretEdit: "set" });
    fireEvent.change(input(), { target: { value: "" } });
    expect(seen.at(-1)).toEqual({ value: null, secretEdit: "keep" });
    expect(screen.getByText("•••• saved")).toBeTruthy();
  });

  test("typing the earlier value back keeps it; the field is a password field until revealed", () => {
    const seen: SecretChange[] = [];
    render(
      <Harness initial={{ value: "abc", hasValue: true, secretEdit: "keep", secretOriginal: "abc" }} seen={seen} />,
    );
    expect(input().type).toBe("password");
    fireEvent.click(screen.getByRole("button", { name: "Reveal secret" }));
    expect(input().type).toBe("text");
    fireEvent.click(screen.getByRole("button", { name: "Hide secret" }));
    expect(input().type).toBe("password");
    fireEvent.change(input(), { target: { value: "abcd" } });
    expect(seen.at(-1)).toEqual({ value: "abcd", secretEdit: "set" });
    fireEvent.change(input(), { target: { value: "abc" } });
    expect(seen.at(-1)).toEqual({ value: "abc", secretEdit: "keep" });
  });

  test("Clear asks first, then clears; Undo restores the earlier value", () => {
    const seen: SecretChange[] = [];
    render(
      <Harness initial={{ value: "abc", hasValue: true, secretEdit: "keep", secretOriginal: "abc" }} seen={seen} />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Clear Token" }));
    expect(screen.getByRole("alertdialog", { name: "Clear this secret?" })).toBeTruthy();
    expect(screen.getByText("The saved value is removed when you save this request.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(seen).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Clear Token" }));
    fireEvent.click(screen.getByRole("button", { name: "Clear secret" }));
    expect(seen.at(-1)).toEqual({ value: "", secretEdit: "clear" });
    expect(input().value).toBe("");
    expect(screen.queryByRole("button", { name: "Clear Token" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(seen.at(-1)).toEqual({ value: "abc", secretEdit: "keep" });
  });

  test("emptying an imported token keeps it: empty while the user is in the field, back on leaving", () => {
    const seen: SecretChange[] = [];
    render(<Harness initial={{ value: "tok", hasValue: true, secretEdit: "set" }} seen={seen} />);
    fireEvent.focus(input());
    fireEvent.change(input(), { target: { value: "" } });
    expect(seen.at(-1)).toEqual({ value: "tok", secretEdit: "keep", secretOriginal: "tok" });
    expect(input().value).toBe("");
    expect(screen.queryByText("•••• saved")).toBeNull();
    fireEvent.blur(input());
    expect(input().value).toBe("tok");
    // Typing after emptying starts a new value; emptying again gives the import's value back.
    fireEvent.change(input(), { target: { value: "" } });
    fireEvent.change(input(), { target: { value: "n" } });
    expect(seen.at(-1)).toEqual({ value: "n", secretEdit: "set" });
    expect(input().value).toBe("n");
    fireEvent.change(input(), { target: { value: "" } });
    expect(seen.at(-1)).toEqual({ value: "tok", secretEdit: "keep" });
  });

  test("a reference is shown in plain text without a reveal button", () => {
    render(<Harness initial={{ value: "{{apiToken}}", hasValue: false, secretEdit: "set" }} seen={[]} />);
    expect(input().type).toBe("text");
    expect(input().value).toBe("{{apiToken}}");
    expect(screen.queryByRole("button", { name: "Reveal secret" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Clear Token" })).toBeNull();
  });
});
