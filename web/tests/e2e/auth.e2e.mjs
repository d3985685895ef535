// Authorisation journeys against the real core: OAuth 2.0 client credentials
// set once on a collection, a token got through the core, and a request that
// inherits it; a short-lived token renewed with its refresh token before a send.
import { createServer } from "node:http";
import { expect, listenOnLoopback, test } from "./harness.mjs";
import { openApp, savedRequest, seedWorkspace } from "./sidebarSupport.mjs";
import { chooseOption } from "./viewerSupport.mjs";

const CLIENT = { id: "billing-app", secret: "s3cr3t-client" };

/**
 * An authorization server and a resource behind it: the token endpoint checks
 * the client's Basic proof and the grant, issues tokens living `lifetimeS`
 * seconds with a refresh token; /resource wants a live token.
 */
async function startAuthServer({ lifetimeS = 3600 } = {}) {
  const live = new Map();
  const refresh = new Set();
  const grants = [];
  const seen = [];
  let issued = 0;
  const server = createServer(async (request, response) => {
    const chunks = [];
    for await (const chunk of request) chunks.push(chunk);
    const json = (status, body) => {
      response.writeHead(status, { "content-type": "application/json" });
      response.end(JSON.stringify(body));
    };
    if (request.method === "POST" && request.url === "/token") {
      const form = new URLSearchParams(Buffer.concat(chunks).toString());
      grants.push(form.get("grant_type"));
      const proof = Buffer.from(`${CLIENT.id}:${CLIENT.secret}`).toString("base64");
      if (request.headers.authorization !== `Basic ${proof}`)
        return json(401, { error: "invalid_client", error_description: "Client authentication failed." });
      const grant = form.get("grant_type");
      if (grant === "refresh_token" && !refresh.has(form.get("refresh_token")))
        return json(400, { error: "invalid_grant", error_description: "Unknown refresh token." });
      if (grant !== "client_credentials" && grant !== "refresh_token")
        return json(400, { error: "unsupported_grant_type" });
      issued += 1;
      const token = `at-${issued}-${Math.random().toString(36).slice(2)}`;
      const renewal = `rt-${issued}`;
      live.set(token, Date.now() + lifetimeS * 1000);
      refresh.add(renewal);
      return json(200, {
        access_token: token,
        token_type: "Bearer",
        expires_in: lifetimeS,
        refresh_token: renewal,
        scope: form.get("scope") ?? "read",
      });
    }
    if (request.url === "/resource") {
      const token = (request.headers.authorization ?? "").replace(/^Bearer /, "");
      seen.push(token);
      const until = live.get(token);
      if (until === undefined || until < Date.now()) return json(401, { error: "invalid_token" });
      return json(200, { ok: true });
    }
    json(404, {});
  });
  const base = await listenOnLoopback(server);
  return { base, grants, seen, live, close: () => new Promise((resolve) => server.close(resolve)) };
}

function billingWorkspace(base, collectionAuth = { type: "none" }) {
  return {
    collections: [{ id: "col_bill", workspaceId: "guest", name: "Billing API", variables: [], auth: collectionAuth }],
    requests: [
      savedRequest("req_invoices", {
        name: "Invoices",
        url: `${base}/resource`,
        collectionId: "col_bill",
        auth: { type: "inherit" },
      }),
    ],
  };
}

/** Opens the collection's settings and sets OAuth 2.0 client credentials against `auth`; the dialog stays open. */
async function configureClientCredentials(page, auth, secret) {
  await page.getByTestId("collections-tree").getByRole("button", { name: "Actions for Billing API" }).click();
  await page.getByRole("menuitem", { name: "Authorization" }).click();
  const dialog = page.getByRole("dialog", { name: "Billing API settings" });
  await chooseOption(page, "Auth type", "OAuth 2.0");
  await chooseOption(page, "Grant type", "Client credentials");
  await dialog.getByRole("textbox", { name: "Token URL" }).fill(`${auth.base}/token`);
  await dialog.getByRole("textbox", { name: "Client ID" }).fill(CLIENT.id);
  await dialog.getByLabel("Client secret", { exact: true }).fill(secret);
  return dialog;
}

async function sendInvoices(page) {
  await page.getByTestId("collections-tree").getByRole("button", { name: "GET Invoices", exact: true }).click();
  await page.getByRole("button", { name: "Send", exact: true }).click();
  await page.getByTestId("response-status").waitFor();
  return page.getByTestId("response-status").textContent();
}

test("auth: OAuth 2.0 client credentials on a collection, a token got, a request that inherits it is sent with it", async ({
  page,
  server,
  errors,
}) => {
  const auth = await startAuthServer();
  try {
    await seedWorkspace(server, billingWorkspace(auth.base));
    await openApp(page, server);
    const tree = page.getByTestId("collections-tree");
    const dialog = await configureClientCredentials(page, auth, "not-the-secret");
    const secret = dialog.getByLabel("Client secret", { exact: true });
    await dialog.getByRole("textbox", { name: "Scope" }).fill("read");

    // A refused client is told in words that name no secret.
    await dialog.getByRole("button", { name: "Get new token" }).click();
    const refusal = await dialog.getByRole("alert").textContent();
    expect(/client ID or secret/.test(refusal ?? ""), `refusal: ${refusal}`);
    expect(!refusal?.includes("not-the-secret"), "the secret is not in the message");

    await secret.fill(CLIENT.secret);
    await dialog.getByRole("button", { name: "Get new token" }).click();
    await dialog.getByTestId("token-details").waitFor();
    const answer = (await dialog.getByTestId("token-answer").textContent()) ?? "";
    const [token] = [...auth.live.keys()];
    expect(!answer.includes(token) && answer.includes('"token_type": "Bearer"'), `answer: ${answer}`);
    const state = (await dialog.getByTestId("token-state").textContent()) ?? "";
    expect(/^Bearer token is held\. It expires in 60 minutes\. Scope: read\./.test(state), `state: ${state}`);
    await dialog.getByRole("button", { name: "Done" }).click();

    await tree.getByRole("button", { name: "GET Invoices", exact: true }).click();
    await page.getByRole("tab", { name: /^Auth/ }).click();
    const note = await page.getByTestId("inherited-auth").textContent();
    expect(note === "Uses OAuth 2.0 from collection “Billing API”.", `note: ${note}`);
    expect((await sendInvoices(page)) === "200 OK", "the inherited token is accepted");
    expect(auth.seen.at(-1) === token, `sent: ${auth.seen.at(-1)}`);
    expect(auth.grants.join() === "client_credentials,client_credentials", `grants: ${auth.grants}`);
  } finally {
    await auth.close();
  }
  expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
});

test("auth: an inherited token about to expire is renewed with its refresh token before the send", async ({
  page,
  server,
}) => {
  // Tokens living 5 s are within the renewal margin from the start.
  const auth = await startAuthServer({ lifetimeS: 5 });
  try {
    await seedWorkspace(server, billingWorkspace(auth.base));
    await openApp(page, server);
    const dialog = await configureClientCredentials(page, auth, CLIENT.secret);
    await dialog.getByRole("button", { name: "Get new token" }).click();
    await dialog.getByTestId("token-details").waitFor();
    await dialog.getByRole("button", { name: "Done" }).click();

    expect((await sendInvoices(page)) === "200 OK", "sent with a renewed token");
    expect(auth.grants.join() === "client_credentials,refresh_token", `grants: ${auth.grants}`);
    expect(auth.seen.at(-1) === [...auth.live.keys()].at(-1), "the renewed token went out");
  } finally {
    await auth.close();
  }
});
