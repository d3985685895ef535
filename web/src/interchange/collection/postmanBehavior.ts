// A Postman item's `protocolProfileBehavior`, read into the request's
// settings and written back from them: certificate checks, redirects and
// cookies.
import { MAX_REDIRECTS_ALLOWED, type RequestSettings } from "../../model/transport";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function onOff(value: boolean): "on" | "off" {
  return value ? "on" : "off";
}

/** The settings an item's behaviour asks for; nothing when it asks for none the settings know. */
export function settingsOfBehavior(behavior: unknown): RequestSettings | undefined {
  if (!isRecord(behavior)) return undefined;
  const settings: RequestSettings = {};
  if (typeof behavior.strictSSL === "boolean") settings.verify = onOff(behavior.strictSSL);
  if (typeof behavior.followRedirects === "boolean") settings.followRedirects = onOff(behavior.followRedirects);
  const most = behavior.maxRedirects;
  if (typeof most === "number" && Number.isInteger(most) && most >= 0)
    settings.maxRedirects = Math.min(most, MAX_REDIRECTS_ALLOWED);
  if (typeof behavior.disableCookies === "boolean") settings.cookies = onOff(!behavior.disableCookies);
  return Object.keys(settings).length > 0 ? settings : undefined;
}

/** The behaviour to write for a request's settings; nothing when they ask for none Postman knows. */
export function behaviorOfSettings(settings: RequestSettings | undefined): Record<string, unknown> | undefined {
  if (!settings) return undefined;
  const behavior: Record<string, unknown> = {};
  if (settings.verify && settings.verify !== "inherit") behavior.strictSSL = settings.verify === "on";
  if (settings.followRedirects && settings.followRedirects !== "inherit")
    behavior.followRedirects = settings.followRedirects === "on";
  if (settings.maxRedirects !== undefined) behavior.maxRedirects = settings.maxRedirects;
  if (settings.cookies && settings.cookies !== "inherit") behavior.disableCookies = settings.cookies === "off";
  return Object.keys(behavior).length > 0 ? behavior : undefined;
}
