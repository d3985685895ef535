// A loopback GraphQL server built on the graphql library and Node's http, for
// the suites that send GraphQL bodies and fetch schemas through the core.
//   POST /graphql         a JSON body {query, variables, operationName}
//   GET  /graphql?query=… the same three as query parameters
//   /secure/graphql       as /graphql, for a bearer token "t0k" only
//   /not-json             an HTML page, whatever is asked
// Every request is kept (method, path with query, content type, body) for the suites to read.
import { createServer } from "node:http";
import { buildSchema, graphql } from "graphql";

const schema = buildSchema(`
  "Someone the server knows."
  type User {
    id: ID!
    name: String!
    email: String
    friends: [User!]!
  }
  type Query {
    user(id: ID!): User
    users(first: Int = 10): [User!]!
    echo(text: String!): String
  }
  type Mutation {
    rename(id: ID!, name: String!): User
  }
`);

const people = [
  { id: "1", name: "Ada", email: "ada@example.test", friendIds: ["2"] },
  { id: "2", name: "Grace", email: null, friendIds: ["1"] },
];

function withFriends(person) {
  return (
    person && { ...person, friends: () => person.friendIds.map((id) => withFriends(people.find((p) => p.id === id))) }
  );
}

const rootValue = {
  user: ({ id }) => withFriends(people.find((person) => person.id === id)),
  users: ({ first }) => people.slice(0, first).map(withFriends),
  echo: ({ text }) => text,
  rename: ({ id, name }) => withFriends({ ...people.find((person) => person.id === id), name }),
};

function answer(response, status, body, type = "application/json") {
  response.writeHead(status, { "Content-Type": type });
  response.end(typeof body === "string" ? body : JSON.stringify(body));
}

function operationOf(request, url, text) {
  if (request.method === "GET") {
    const variables = url.searchParams.get("variables");
    return {
      query: url.searchParams.get("query"),
      variables: variables ? JSON.parse(variables) : undefined,
      operationName: url.searchParams.get("operationName") ?? undefined,
    };
  }
  return JSON.parse(text);
}

export async function startGraphqlServer() {
  const received = [];
  const server = createServer((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", async () => {
      const url = new URL(request.url ?? "/", "http://127.0.0.1");
      const text = Buffer.concat(chunks).toString("utf8");
      received.push({
        method: request.method,
        path: request.url,
        contentType: request.headers["content-type"] ?? "",
        authorization: request.headers.authorization ?? "",
        body: text,
      });
      if (url.pathname === "/not-json")
        return answer(response, 200, "<html><body>Sign in first</body></html>", "text/html");
      if (url.pathname === "/secure/graphql" && request.headers.authorization !== "Bearer t0k") {
        return answer(response, 401, { errors: [{ message: "Not signed in" }] });
      }
      if (url.pathname !== "/graphql" && url.pathname !== "/secure/graphql")
        return answer(response, 404, "no such path", "text/plain");
      let operation;
      try {
        operation = operationOf(request, url, text);
      } catch {
        return answer(response, 400, { errors: [{ message: "The body is not JSON" }] });
      }
      const result = await graphql({
        schema,
        rootValue,
        source: operation.query ?? "",
        variableValues: operation.variables,
        operationName: operation.operationName,
      });
      answer(response, 200, result);
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    base: `http://127.0.0.1:${port}`,
    received,
    stop: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
