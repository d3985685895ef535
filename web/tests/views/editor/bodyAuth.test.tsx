// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeAll, describe, expect, test } from "vitest";
import { AuthEditor } from "../../../src/views/auth/AuthEditor";
import { BodyEditor } from "../../../src/views/editor/BodyEditor";
import type { Auth, RequestBody } from "../../../src/model/documents";
import type { SchemaOutcome } from "../../../src/workbench/graphqlSchema";
import { chooseOption, installDomShims } from "../support/dom";

beforeAll(installDomShims);
afterEach(cleanup);

function BodyHarness({
  initial,
  seen,
  onFetchSchema,
}: {
  initial: RequestBody;
  seen: RequestBody[];
  onFetchSchema?: () => Promise<SchemaOutcome>;
}) {
  const [body, setBody] = useState(initial);
  return (
    <BodyEditor
      body={body}
      onFetchSchema={onFetchSchema}
      onChange={(next) => {
        seen.push(next);
        setBody(next);
      }}
    />
  );
}

describe("body types", () => {
  test("raw text a=1&b=2 becomes two urlencoded rows, and switching back to raw empties it", () => {
    const seen: RequestBody[] = [];
    render(<BodyHarness initial={{ mode: "raw", content: "a=1&b=2" }} seen={seen} />);
    chooseOption("Body type", "urlencoded");
    expect(seen.at(-1)).toEqual({
      mode: "urlencoded",
      content: "a=1&b=2",
      rows: [
        { key: "a", value: "1", enabled: true },
        { key: "b", value: "2", enabled: true },
      ],
    });
    expect(screen.getByRole("table", { name: "Form fields" })).toBeTruthy();
    expect(screen.getAllByRole("textbox", { name: "Key" }).map((f) => (f as HTMLInputElement).value)).toEqual([
      "a",
      "b",
      "",
    ]);
    chooseOption("Body type", "raw");
    expect(seen.at(-1)).toEqual({ mode: "raw", content: "" });
  });

  test("json to raw keeps the text; none shows nothing below the selector", async () => {
    const seen: RequestBody[] = [];
    render(<BodyHarness initial={{ mode: "json", content: '{"a":1}' }} seen={seen} />);
    // The text editor arrives on demand; a placeholder of the same height stands in until then. Its first
    // load can take over a second on a busy machine.
    await waitFor(() => expect(screen.getByRole("textbox", { name: "Body" })).toBeTruthy(), { timeout: 5000 });
    chooseOption("Body type", "raw");
    expect(seen.at(-1)).toEqual({ mode: "raw", content: '{"a":1}' });
    await waitFor(() => expect(screen.getByRole("textbox", { name: "Body" }).textContent).toBe('{"a":1}'));
    chooseOption("Body type", "none");
    expect(seen.at(-1)).toEqual({ mode: "none", content: '{"a":1}' });
    expect(screen.queryByRole("textbox", { name: "Body" })).toBeNull();
    expect(screen.queryByRole("table")).toBeNull();
  });

  test("a GraphQL body: its parts, no browser before a schema, and a failed schema fetch said in words", async () => {
    const seen: RequestBody[] = [];
    let fetches = 0;
    const onFetchSchema = async (): Promise<SchemaOutcome> => {
      fetches += 1;
      return { kind: "failed", message: "The answer to the schema query is not JSON." };
    };
    render(<BodyHarness initial={{ mode: "raw", content: "{ a }" }} seen={seen} onFetchSchema={onFetchSchema} />);
    chooseOption("Body type", "GraphQL");
    expect(seen.at(-1)).toEqual({ mode: "graphql", content: "{ a }", graphql: { variables: "", operationName: "" } });
    // The GraphQL editor and its library arrive on demand.
    await waitFor(() => expect(screen.getByRole("textbox", { name: "Query" }).textContent).toBe("{ a }"), {
      timeout: 10_000,
    });
    fireEvent.change(screen.getByRole("textbox", { name: "Operation name" }), { target: { value: "A" } });
    expect(seen.at(-1)?.graphql).toEqual({ variables: "", operationName: "A" });
    expect(screen.getByRole("button", { name: "Schema" }).hasAttribute("disabled")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Fetch schema" }));
    await waitFor(() =>
      expect(screen.getByRole("alert").textContent).toBe("The answer to the schema query is not JSON."),
    );
    expect(fetches).toBe(1);
  });

  test("editing a form row rebuilds the encoded text", () => {
    const seen: RequestBody[] = [];
    render(<BodyHarness initial={{ mode: "form", content: "", rows: [] }} seen={seen} />);
    fireEvent.change(screen.getAllByRole("textbox", { name: "Key" })[0] as HTMLElement, { target: { value: "q" } });
    expect(seen.at(-1)).toEqual({
      mode: "form",
      content: "q=",
      rows: [{ key: "q", value: "", enabled: true, type: "text" }],
    });
  });
});

function AuthHarness({ initial, seen }: { initial: Auth; seen: Auth[] }) {
  const [auth, setAuth] = useState(initial);
  return (
    <AuthEditor
      auth={auth}
      inherited={null}
      tokens={{ getNewToken: () => Promise.resolve({ ok: false, cancelled: true, message: "" }) }}
      onChange={(next) => {
        seen.push(next);
        setAuth(next);
      }}
    />
  );
}

describe("auth types", () => {
  test("choosing Basic after Bearer discards the token and starts a newly set, empty secret", () => {
    const seen: Auth[] = [];
    render(
      <AuthHarness
        initial={{ type: "bearer", token: "abc", hasValue: true, secretEdit: "keep", secretOriginal: "abc" }}
        seen={seen}
      />,
    );
    chooseOption("Auth type", "Basic");
    expect(seen.at(-1)).toEqual({
      type: "basic",
      username: "",
      password: "",
      hasValue: false,
      secretEdit: "set",
      secretOriginal: null,
    });
    expect(screen.getByRole("textbox", { name: "Username" })).toBeTruthy();
    expect(screen.getByLabelText("Password").getAttribute("placeholder")).toBe("{{password}}");
    expect(
      screen.getByText(
        "Use a {{variable}} instead of pasting a token. Secret variables are encrypted on this computer.",
      ),
    ).toBeTruthy();
  });

  test("an API key starts in the header and can be moved to the query", () => {
    const seen: Auth[] = [];
    render(<AuthHarness initial={{ type: "none" }} seen={seen} />);
    expect(screen.queryByText(/Use a \{\{variable\}\}/)).toBeNull();
    chooseOption("Auth type", "API key");
    expect(seen.at(-1)).toMatchObject({ type: "apikey", key: "", value: "", in: "header" });
    chooseOption("Send API key in", "Query param");
    expect(seen.at(-1)).toMatchObject({ type: "apikey", in: "query" });
    expect(screen.getByLabelText("Value").getAttribute("placeholder")).toBe("{{apiKey}}");
  });

  test("typing a token patches the secret with its edit state", () => {
    const seen: Auth[] = [];
    render(
      <AuthHarness
        initial={{ type: "bearer", token: "", hasValue: false, secretEdit: "set", secretOriginal: null }}
        seen={seen}
      />,
    );
    const token = screen.getByLabelText("Token") as HTMLInputElement;
    expect(token.type).toBe("password");
    expect(token.placeholder).toBe("{{token}}");
    fireEvent.change(token, { target: { value: "t0k" } });
    expect(seen.at(-1)).toMatchObject({ type: "bearer", token: "t0k", secretEdit: "set" });
  });
});
