// The Cookies dialog: the workspace's jar by domain; add, edit and delete a
// cookie, or clear a domain or everything. Every change goes to the core,
// which answers with the whole jar as it then is.
import { useEffect, useState } from "react";
import type { Cookie, CookieFilter } from "../../model/bridgeRecords";
import { callNative } from "../../native";
import { messageOf } from "../../native/errors";
import { Button } from "../../ui/button";
import { Checkbox } from "../../ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../ui/dialog";
import { Input } from "../../ui/input";

const EMPTY: Cookie = {
  name: "",
  value: "",
  domain: "",
  path: "/",
  hostOnly: true,
  secure: false,
  httpOnly: false,
  expires: null,
};

/** The cookies grouped by domain, domains in order. */
export function byDomain(cookies: Cookie[]): Array<[string, Cookie[]]> {
  const groups = new Map<string, Cookie[]>();
  for (const cookie of cookies) groups.set(cookie.domain, [...(groups.get(cookie.domain) ?? []), cookie]);
  return [...groups.entries()].sort(([a], [b]) => a.localeCompare(b));
}

function expiryText(expires: number | null): string {
  return expires === null ? "Session" : new Date(expires * 1000).toISOString().replace(".000Z", "Z");
}

/** A date and time typed as ISO 8601 (UTC), or empty for a session cookie. */
export function expiryOf(text: string): number | null | undefined {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const ms = Date.parse(trimmed);
  return Number.isNaN(ms) ? undefined : Math.floor(ms / 1000);
}

function keyOf(cookie: Cookie): CookieFilter {
  return { domain: cookie.domain, path: cookie.path, name: cookie.name };
}

function CookieForm({
  editing,
  onSave,
  onCancel,
}: {
  editing: Cookie;
  onSave: (cookie: Cookie) => Promise<boolean>;
  onCancel: () => void;
}) {
  const [cookie, setCookie] = useState(editing);
  const [expiry, setExpiry] = useState(editing.expires === null ? "" : expiryText(editing.expires));
  const [problem, setProblem] = useState("");
  const field = (label: string, key: "name" | "value" | "domain" | "path") => (
    <div className="flex flex-col gap-0.5 text-xs">
      {label}
      <Input
        aria-label={`Cookie ${key}`}
        value={cookie[key]}
        onChange={(e) => setCookie({ ...cookie, [key]: e.target.value })}
      />
    </div>
  );
  const flag = (label: string, checked: boolean, set: (on: boolean) => void) => (
    <div className="flex items-center gap-1.5 text-xs">
      <Checkbox aria-label={label} checked={checked} onCheckedChange={(on) => set(on === true)} />
      {label}
    </div>
  );
  return (
    <form
      aria-label="Cookie"
      className="flex flex-col gap-2 rounded border border-slate-200 p-2 dark:border-slate-800"
      onSubmit={async (event) => {
        event.preventDefault();
        const expires = expiryOf(expiry);
        if (expires === undefined) {
          setProblem("Enter the expiry as a date and time, such as 2030-01-01T00:00:00Z, or leave it empty.");
          return;
        }
        setProblem("");
        await onSave({ ...cookie, expires });
      }}
    >
      <div className="grid grid-cols-2 gap-2">
        {field("Name", "name")}
        {field("Value", "value")}
        {field("Domain", "domain")}
        {field("Path", "path")}
        <div className="col-span-2 flex flex-col gap-0.5 text-xs">
          Expires (UTC, empty for a session cookie)
          <Input aria-label="Cookie expires" value={expiry} onChange={(e) => setExpiry(e.target.value)} />
        </div>
      </div>
      <div className="flex gap-4">
        {flag("Include subdomains", !cookie.hostOnly, (on) => setCookie({ ...cookie, hostOnly: !on }))}
        {flag("Secure", cookie.secure, (secure) => setCookie({ ...cookie, secure }))}
        {flag("HttpOnly", cookie.httpOnly, (httpOnly) => setCookie({ ...cookie, httpOnly }))}
      </div>
      {problem ? <p className="text-xs text-red-600 dark:text-red-400">{problem}</p> : null}
      <div className="flex justify-end gap-2">
        <Button type="button" onClick={onCancel}>
          Cancel
        </Button>
        <Button type="submit" variant="primary">
          Save cookie
        </Button>
      </div>
    </form>
  );
}

export function CookiesDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const [cookies, setCookies] = useState<Cookie[]>([]);
  const [editing, setEditing] = useState<{ cookie: Cookie; original: Cookie | null } | null>(null);
  const [error, setError] = useState("");

  const run = async (call: () => Promise<Cookie[]>): Promise<boolean> => {
    try {
      setCookies(await call());
      setError("");
      return true;
    } catch (failure) {
      setError(messageOf(failure));
      return false;
    }
  };

  // biome-ignore lint/correctness/useExhaustiveDependencies: the jar is read each time the dialog opens
  useEffect(() => {
    if (!open) return;
    setEditing(null);
    void run(() => callNative("Cookies", []));
  }, [open]);

  const save = async (cookie: Cookie) => {
    const replacing = editing?.original ? keyOf(editing.original) : {};
    const saved = await run(() => callNative("SetCookie", [cookie, replacing]));
    if (saved) setEditing(null);
    return saved;
  };
  const remove = (filter: CookieFilter) => void run(() => callNative("DeleteCookies", [filter]));

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[85vh] w-[40rem] max-w-[95vw] overflow-y-auto">
        <DialogTitle>Cookies</DialogTitle>
        <DialogDescription>Kept for this workspace and sent with matching requests.</DialogDescription>
        {error ? (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {error}
          </p>
        ) : null}
        {editing ? (
          <CookieForm editing={editing.cookie} onSave={save} onCancel={() => setEditing(null)} />
        ) : (
          <div className="flex gap-2">
            <Button onClick={() => setEditing({ cookie: EMPTY, original: null })}>Add cookie</Button>
            <Button variant="destructive" disabled={cookies.length === 0} onClick={() => remove({})}>
              Clear all
            </Button>
          </div>
        )}
        {cookies.length === 0 ? <p className="text-sm text-slate-500">No cookies.</p> : null}
        {byDomain(cookies).map(([domain, group]) => (
          <section key={domain} aria-label={domain} data-testid="cookie-domain" className="mt-2">
            <div className="flex items-center justify-between">
              <h3 className="text-sm font-semibold">{domain}</h3>
              <Button size="sm" variant="ghost" onClick={() => remove({ domain })}>
                Clear {domain}
              </Button>
            </div>
            <table className="w-full text-xs">
              <tbody>
                {group.map((cookie) => (
                  <tr
                    key={`${cookie.path}\n${cookie.name}`}
                    data-testid="cookie-row"
                    className="border-t border-slate-100 dark:border-slate-800"
                  >
                    <td className="py-1 font-medium">{cookie.name}</td>
                    <td className="max-w-48 truncate py-1 font-mono">{cookie.value}</td>
                    <td className="py-1">{cookie.path}</td>
                    <td className="py-1">{expiryText(cookie.expires)}</td>
                    <td className="py-1">
                      {[
                        cookie.hostOnly ? "" : "subdomains",
                        cookie.secure ? "Secure" : "",
                        cookie.httpOnly ? "HttpOnly" : "",
                      ]
                        .filter(Boolean)
                        .join(", ")}
                    </td>
                    <td className="py-1 text-right whitespace-nowrap">
                      <Button
                        size="sm"
                        variant="ghost"
                        aria-label={`Edit ${cookie.name}`}
                        onClick={() => setEditing({ cookie, original: cookie })}
                      >
                        Edit
                      </Button>
                      <Button
                        size="sm"
                        variant="ghost"
                        aria-label={`Delete ${cookie.name}`}
                        onClick={() => remove(keyOf(cookie))}
                      >
                        Delete
                      </Button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </section>
        ))}
      </DialogContent>
    </Dialog>
  );
}
