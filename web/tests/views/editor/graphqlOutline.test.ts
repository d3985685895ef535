// The schema browser's outline and the query editor's checks, without a DOM.
import { buildSchema } from "graphql";
import { describe, expect, test } from "vitest";
import { KEPT_SCHEMA_UNREADABLE, keptSchema, syntaxProblem } from "../../../src/views/editor/graphql/queryLanguage";
import { filterOutline, namedTypeCount, schemaOutline } from "../../../src/views/editor/graphql/schemaOutline";

const schema = buildSchema(`
  type Query { user(id: ID!, tag: [String!]): User, search(text: String): [Hit] }
  type Mutation { rename(id: ID!, name: String!): User }
  "A person." type User { id: ID!, name: String @deprecated(reason: "use id"), role: Role }
  enum Role { ADMIN GUEST }
  union Hit = User
`);

describe("the schema outline", () => {
  const outline = schemaOutline(schema);

  test("root types come first, then the rest by name, without the introspection types", () => {
    expect(namedTypeCount(schema)).toBe(outline.length);
    expect(outline.map((type) => `${type.name}:${type.root ?? type.kind}`)).toEqual([
      "Query:query",
      "Mutation:mutation",
      "Boolean:scalar",
      "Hit:union",
      "ID:scalar",
      "Role:enum",
      "String:scalar",
      "User:object",
    ]);
  });

  test("fields carry their arguments and types as SDL writes them", () => {
    const query = outline[0];
    expect(query?.fields[0]).toMatchObject({
      name: "user",
      type: "User",
      args: [
        { name: "id", type: "ID!" },
        { name: "tag", type: "[String!]" },
      ],
    });
    const user = outline.find((type) => type.name === "User");
    expect(user?.description).toBe("A person.");
    expect(user?.fields.find((field) => field.name === "name")?.deprecated).toBe(true);
    expect(outline.find((type) => type.name === "Role")?.members).toEqual(["ADMIN", "GUEST"]);
    expect(outline.find((type) => type.name === "Hit")?.members).toEqual(["User"]);
  });

  test.each([
    ["a type name, any case", "role", ["Role", "User"]],
    ["a field name", "rename", ["Mutation"]],
    ["blank keeps all", "  ", outline.map((type) => type.name)],
  ])("the search finds %s", (_name, text, names) => {
    expect(filterOutline(outline, text).map((type) => type.name)).toEqual(names);
  });
});

describe("the query editor's checks", () => {
  test.each([
    ["a blank query", "  \n", null],
    ["a whole query", "query A($id: ID!) { user(id: $id) { id } }", null],
    ["an unclosed selection", "{ user(id: 1) { id }", 20],
    ["a stray token", "{ user(id: ) }", 11],
  ])("%s", (_name, query, at) => {
    expect(syntaxProblem(query)?.at ?? null).toBe(at);
  });

  test("a kept schema that no longer builds is reported, not thrown", () => {
    expect(keptSchema("type Query {")).toEqual({ schema: null, problem: KEPT_SCHEMA_UNREADABLE });
    expect(keptSchema("type Query { a: Missing }")).toEqual({ schema: null, problem: KEPT_SCHEMA_UNREADABLE });
    expect(keptSchema(undefined)).toEqual({ schema: null, problem: null });
    expect(keptSchema("type Query { a: Int }").schema?.getQueryType()?.name).toBe("Query");
  });
});
