// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { afterEach, beforeAll, expect, test } from "vitest";
import { OwnerAuthDialog } from "../../../src/views/auth/OwnerAuthDialog";
import { initialState } from "../../../src/workbench/state";
import { collection, folder } from "../../workbench/fixtures";
import { installDomShims } from "../support/dom";

beforeAll(installDomShims);
afterEach(cleanup);

test("a folder's auth fields resolve references from its own collection and the environment", () => {
  const state = {
    ...initialState(true),
    workspaceId: "guest",
    collections: [
      collection("col_1", { variables: [{ key: "user", value: "ada", enabled: true, secret: false }] }),
      collection("col_2", { variables: [{ key: "domain", value: "other", enabled: true, secret: false }] }),
    ],
    folders: [
      folder("fld_1", {
        auth: {
          type: "ntlm",
          username: "{{user}}-{{domain}}",
          domain: "{{region}}",
          password: null,
          hasValue: false,
          secretEdit: "keep",
          secretOriginal: null,
        },
      }),
    ],
    environments: [
      {
        id: "env_1",
        workspaceId: "guest",
        name: "Local",
        variables: [{ key: "region", value: "eu", enabled: true, secret: false }],
      },
    ],
    environmentId: "env_1",
  };
  render(
    <OwnerAuthDialog
      owner={{ kind: "folder", id: "fld_1" }}
      state={state}
      onSetCollectionAuth={() => undefined}
      onSetFolderAuth={() => undefined}
      getNewToken={() => Promise.reject(new Error("unused"))}
      onClose={() => undefined}
    />,
  );
  const chips = [...document.querySelectorAll("[data-slot=template-mirror] [data-reference]")].map((chip) => [
    chip.textContent,
    chip.hasAttribute("data-missing"),
  ]);
  // Another collection's variable is not this folder's.
  expect(chips).toEqual([
    ["{{user}}", false],
    ["{{domain}}", true],
    ["{{region}}", false],
  ]);
});
