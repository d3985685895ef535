// The globals of older collections: tests[…], responseBody, responseCode,
// responseHeaders, responseTime, postman.setEnvironmentVariable and friends.
import type { RequestView } from "./request";
import type { ResponseView } from "./response";
import type { VariableScope } from "./scopes";

/** Header names looked up without letter case, as old scripts write them ("Content-Type"). */
function caselessHeaders(response: ResponseView): Record<string, string> {
  const headers = response.headers.toObject(true, true);
  const find = (name: PropertyKey) =>
    typeof name === "string" ? Object.keys(headers).find((key) => key.toLowerCase() === name.toLowerCase()) : undefined;
  return new Proxy(headers, {
    get: (target, name) => {
      const key = find(name);
      return key === undefined ? Reflect.get(target, name) : target[key];
    },
    has: (target, name) => find(name) !== undefined || Reflect.has(target, name),
  });
}

export interface LegacyScope {
  environment: VariableScope;
  globals: VariableScope;
  iterationData: VariableScope;
  iteration: number;
  request: RequestView;
  response: ResponseView | undefined;
  setNextRequest: (name: unknown) => void;
}

export function legacyGlobals(scope: LegacyScope): Record<string, unknown> {
  const { environment, globals, response, request } = scope;
  const postman = {
    setEnvironmentVariable: (key: unknown, value: unknown) => environment.set(key, value),
    getEnvironmentVariable: (key: unknown) => environment.get(key),
    clearEnvironmentVariable: (key: unknown) => environment.unset(key),
    clearEnvironmentVariables: () => environment.clear(),
    setGlobalVariable: (key: unknown, value: unknown) => globals.set(key, value),
    getGlobalVariable: (key: unknown) => globals.get(key),
    clearGlobalVariable: (key: unknown) => globals.unset(key),
    clearGlobalVariables: () => globals.clear(),
    setNextRequest: scope.setNextRequest,
    getResponseHeader: (name: unknown) => response?.headers.get(String(name)),
    getResponseCookie: (name: unknown) => {
      const value = response?.cookies.get(String(name));
      return value === undefined ? undefined : { name: String(name), value };
    },
  };
  const body = request.body.record();
  const legacyRequest = {
    url: request.url.toString(),
    method: request.method,
    headers: request.headers.toObject(true, true),
    data: body.rows
      ? Object.fromEntries(body.rows.filter((row) => row.enabled).map((row) => [row.key, row.value]))
      : body.content,
    name: request.name,
    id: request.id,
  };
  const globalsOut: Record<string, unknown> = {
    postman,
    tests: {},
    environment: environment.toObject(),
    globals: globals.toObject(),
    data: scope.iterationData.toObject(),
    iteration: scope.iteration,
    request: legacyRequest,
  };
  if (response) {
    Object.assign(globalsOut, {
      responseBody: response.text(),
      responseCode: { code: response.code, name: response.status, detail: response.status },
      responseHeaders: caselessHeaders(response),
      responseTime: response.responseTime,
      responseCookies: response.cookies.map((cookie) => ({ name: cookie.key, value: cookie.value })),
    });
  }
  return globalsOut;
}
