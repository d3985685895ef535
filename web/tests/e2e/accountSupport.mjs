// A fake account service and a fake bot-check page on loopback, for the
// sign-in journeys. The service keeps its users in memory and hands the test
// every code it "emails".
import { createServer } from "node:http";
import { listenOnLoopback } from "./harness.mjs";

function readJson(request) {
  return new Promise((resolve) => {
    let text = "";
    request.on("data", (chunk) => {
      text += chunk;
    });
    request.on("end", () => {
      try {
        resolve(JSON.parse(text || "{}"));
      } catch {
        resolve({});
      }
    });
  });
}

export async function startAccountService({ resendAfterS = 30 } = {}) {
  const users = new Map([
    ["ada@example.test", { id: "u_ada", name: "Ada Lovelace", password: "correct horse battery" }],
  ]);
  const sessions = new Map();
  const challenges = new Map();
  const state = { codes: [], tokens: [], calls: [], verifyAnswers: [] };
  let counter = 0;

  const send = (response, status, body) => {
    response.writeHead(status, { "content-type": "application/json" });
    response.end(JSON.stringify(body));
  };
  const signedIn = (response, email) => {
    const user = users.get(email);
    const token = `tok_${++counter}`;
    sessions.set(token, email);
    send(response, 200, {
      token,
      user: { id: user.id, name: user.name, email },
      session: { expiresAt: new Date(Date.now() + 30 * 86400_000).toISOString() },
    });
  };

  const server = createServer(async (request, response) => {
    const body = request.method === "POST" ? await readJson(request) : {};
    state.calls.push(request.url);
    const bearer = (request.headers.authorization ?? "").replace(/^Bearer /, "");
    switch (request.url) {
      case "/api/v1/auth/login": {
        const user = users.get(body.email);
        if (!user || user.password !== body.password) {
          return send(response, 401, { code: "invalid_credentials", message: "That email and password do not match." });
        }
        return signedIn(response, body.email);
      }
      case "/api/v1/auth/email/start": {
        state.tokens.push(body.turnstileToken);
        if (!body.turnstileToken)
          return send(response, 400, { code: "bot_check", message: "The security check failed." });
        const challengeId = `ch_${++counter}`;
        const code = String(100000 + counter * 7919).slice(0, 6);
        challenges.set(challengeId, { email: body.email, code });
        state.codes.push(code);
        return send(response, 200, { challengeId, resendAfterS });
      }
      case "/api/v1/auth/email/verify": {
        const forced = state.verifyAnswers.shift();
        if (forced) return send(response, 400, forced);
        const challenge = challenges.get(body.challengeId);
        if (!challenge || challenge.code !== body.code) {
          return send(response, 400, { code: "invalid_code", message: "That code is not right." });
        }
        const existing = users.get(challenge.email);
        users.set(challenge.email, {
          id: existing?.id ?? `u_${++counter}`,
          name: existing?.name ?? "",
          password: body.password,
        });
        return signedIn(response, challenge.email);
      }
      case "/api/v1/auth/session": {
        const email = sessions.get(bearer);
        if (!email) return send(response, 401, { code: "unauthenticated", message: "Sign in again." });
        const user = users.get(email);
        return send(response, 200, { user: { id: user.id, name: user.name, email } });
      }
      case "/api/v1/auth/logout":
        sessions.delete(bearer);
        return send(response, 200, {});
      default:
        return send(response, 404, { code: "not_found", message: "Not found." });
    }
  });
  const url = await listenOnLoopback(server);
  return {
    url,
    state,
    /** The next verify answers with this error record. */
    failNextVerify(record) {
      state.verifyAnswers.push(record);
    },
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(resolve);
      }),
  };
}

/** The web application's bot-check page: one token per request, posted to its parent. */
export async function startBotCheckPage({ answer = true } = {}) {
  let issued = 0;
  const page = `<!doctype html><meta charset="utf-8"><script>
    const answer = ${JSON.stringify(answer)};
    let n = 0;
    function post() {
      n += 1;
      if (!answer) return;
      parent.postMessage({ type: "zembra-bot-check", token: "bot-" + Date.now() + "-" + n }, "*");
    }
    addEventListener("message", (event) => { if (event.data && event.data.type === "zembra-bot-check-again") post(); });
    post();
  </script>`;
  const server = createServer((request, response) => {
    if (request.url === "/bot-check") {
      issued += 1;
      response.writeHead(200, { "content-type": "text/html" });
      return response.end(page);
    }
    response.writeHead(404);
    response.end();
  });
  const url = await listenOnLoopback(server);
  return {
    url,
    loads: () => issued,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(resolve);
      }),
  };
}

/** Starts both fakes and gives the dev server their addresses. */
export function withAccountFakes(options = {}) {
  return async () => {
    const service = await startAccountService(options.service);
    const web = await startBotCheckPage(options.web);
    return {
      service,
      web,
      args: ["--account-url", service.url, "--web-url", web.url],
      cleanup: async () => {
        await service.close();
        await web.close();
      },
    };
  };
}
