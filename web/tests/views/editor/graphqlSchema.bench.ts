// A large schema (3,000 types of 15 fields, about three times the biggest
// public APIs): reading the introspection answer, building the kept SDL when
// the editor opens, and the browser's outline. (Completion is timed in the
// browser: under Node the language service loads a second copy of graphql.)
import { buildSchema, graphqlSync, getIntrospectionQuery } from "graphql";
import { bench, describe } from "vitest";
import { keptSchema } from "../../../src/views/editor/graphql/queryLanguage";
import { schemaOutline } from "../../../src/views/editor/graphql/schemaOutline";
import { schemaFromResponse } from "../../../src/workbench/graphqlSchema";

const TYPES = 3000;
const fields = (i: number) =>
  Array.from(
    { length: 15 },
    (_, f) => `  "Field ${f} of type ${i}."\n  f${f}(first: Int, after: String): T${(i + f + 1) % TYPES}`,
  ).join("\n");
const sdl = `type Query {\n${Array.from({ length: 200 }, (_, i) => `  q${i}(id: ID!): T${i}`).join("\n")}\n}\n${Array.from(
  { length: TYPES },
  (_, i) => `"Type ${i}."\ntype T${i} {\n  id: ID!\n${fields(i)}\n}`,
).join("\n")}`;
const schema = buildSchema(sdl);
const answer = JSON.stringify(graphqlSync({ schema, source: getIntrospectionQuery() }));
const kept = schemaFromResponse({ status: 200, body: answer, encoding: "utf-8" });
if (kept.kind !== "schema") throw new Error("the answer did not read");

console.log(
  `introspection answer ${(answer.length / 1e6).toFixed(1)} MB, kept SDL ${(kept.sdl.length / 1e6).toFixed(1)} MB`,
);

describe(`a schema of ${TYPES} types`, () => {
  bench(
    "the introspection answer read into SDL",
    () => {
      schemaFromResponse({ status: 200, body: answer, encoding: "utf-8" });
    },
    { iterations: 5 },
  );
  // A text of its own each time, past the cache of schemas built.
  let opened = 0;
  bench(
    "the kept SDL built when the editor opens",
    () => {
      opened += 1;
      keptSchema(`${kept.sdl}\n# ${opened}`);
    },
    { iterations: 5 },
  );
  bench(
    "graphql's buildSchema of the same text, for comparison",
    () => {
      buildSchema(kept.sdl);
    },
    { iterations: 3 },
  );
  const built = keptSchema(kept.sdl).schema ?? schema;
  bench(
    "the schema browser's outline",
    () => {
      schemaOutline(built);
    },
    { iterations: 5 },
  );
});
