import { expect, test } from "vitest";
import { countsLine, secretsLine } from "../../../src/views/importing/importText";

test.each([
  [{ requests: 3, folders: 1, variables: 0, collections: ["Shop"] }, "3 requests, 1 folder in Shop"],
  [
    { requests: 1, folders: 0, variables: 2, collections: ["Imported cURL"] },
    "1 request, 2 variables in Imported cURL",
  ],
  [{ requests: 0, folders: 0, variables: 0, collections: ["Empty"] }, "in Empty"],
  [{ requests: 0, folders: 0, variables: 0, collections: [] }, ""],
  [
    { requests: 4, folders: 2, variables: 0, environments: 3, history: 0, collections: ["A", "B"] },
    "4 requests, 2 folders in A, B; 3 environments",
  ],
  [
    { requests: 1, folders: 0, variables: 0, environments: 0, history: 1, collections: ["Recorded"] },
    "1 request in Recorded; 1 recorded response in the history",
  ],
])("counts %j read %j", (counts, line) => {
  expect(countsLine(counts)).toBe(line);
});

test.each([
  [[], ""],
  [["token"], "Secrets are encrypted and not shown here: token."],
  [["token", "Login"], "Secrets are encrypted and not shown here: token, Login."],
])("secrets %j", (names, line) => {
  expect(secretsLine(names)).toBe(line);
});
