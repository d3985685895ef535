// The request's settings tab: how it is sent, each choice over the
// workspace's default in Settings.
import { useId, useState } from "react";
import {
  type Choice,
  type FileCertificate,
  type HttpVersionChoice,
  LONGEST_TIMEOUT_MS,
  MAX_REDIRECTS_ALLOWED,
  type RequestSettings,
} from "../../model/transport";
import { Input } from "../../ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../ui/select";

const CHOICES: ReadonlyArray<{ id: Choice; label: string }> = [
  { id: "inherit", label: "Workspace default" },
  { id: "on", label: "On" },
  { id: "off", label: "Off" },
];

export const HTTP_VERSIONS: ReadonlyArray<{ id: HttpVersionChoice; label: string }> = [
  { id: "auto", label: "Automatic" },
  { id: "1.1", label: "HTTP/1.1 only" },
  { id: "2", label: "HTTP/2 (ALPN)" },
  { id: "2-prior-knowledge", label: "HTTP/2 without TLS upgrade (prior knowledge)" },
];

function Field({ label, id, children }: { label: string; id: string; children: React.ReactNode }) {
  return (
    <div className="grid grid-cols-[12rem_1fr] items-center gap-3 py-1">
      <label htmlFor={id} className="text-sm">
        {label}
      </label>
      <div>{children}</div>
    </div>
  );
}

function Choose<T extends string>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T;
  options: ReadonlyArray<{ id: T; label: string }>;
  onChange: (value: T) => void;
}) {
  const id = useId();
  return (
    <Field label={label} id={id}>
      <Select value={value} onValueChange={(next) => onChange(next as T)}>
        <SelectTrigger id={id} aria-label={label} className="w-72">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {options.map((option) => (
            <SelectItem key={option.id} value={option.id}>
              {option.label}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </Field>
  );
}

/**
 * A whole number typed in; empty is "the workspace's". What cannot be read
 * stays in the field with a hint, and the setting keeps its last good value.
 */
export function parseCount(text: string, most: number): number | undefined | null {
  const trimmed = text.trim();
  if (trimmed === "") return undefined;
  if (!/^\d+$/.test(trimmed)) return null;
  const value = Number(trimmed);
  return value <= most ? value : null;
}

export function CountField({
  label,
  value,
  scale,
  most,
  placeholder,
  hint,
  onChange,
}: {
  label: string;
  value: number | undefined;
  /** Milliseconds per unit typed. */
  scale: number;
  most: number;
  placeholder: string;
  hint: string;
  onChange: (value: number | undefined) => void;
}) {
  const id = useId();
  const [text, setText] = useState(value === undefined ? "" : String(value / scale));
  const bad = parseCount(text, most / scale) === null;
  return (
    <Field label={label} id={id}>
      <Input
        id={id}
        aria-label={label}
        aria-invalid={bad || undefined}
        className="w-32"
        inputMode="numeric"
        placeholder={placeholder}
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          const parsed = parseCount(event.target.value, most / scale);
          if (parsed !== null) onChange(parsed === undefined ? undefined : parsed * scale);
        }}
      />
      {bad ? <p className="mt-0.5 text-xs text-red-600 dark:text-red-400">{hint}</p> : null}
    </Field>
  );
}

type CountKey = "maxRedirects" | "timeoutMs" | "connectTimeoutMs";

const SECONDS_HINT = "Enter a whole number of seconds, 0 for none.";

const COUNTS: ReadonlyArray<{ key: CountKey; label: string; scale: number; most: number; hint: string }> = [
  {
    key: "maxRedirects",
    label: "Maximum redirects",
    scale: 1,
    most: MAX_REDIRECTS_ALLOWED,
    hint: `Enter a whole number up to ${MAX_REDIRECTS_ALLOWED}.`,
  },
  { key: "timeoutMs", label: "Time-out (seconds)", scale: 1000, most: LONGEST_TIMEOUT_MS, hint: SECONDS_HINT },
  {
    key: "connectTimeoutMs",
    label: "Connect time-out (seconds)",
    scale: 1000,
    most: LONGEST_TIMEOUT_MS,
    hint: SECONDS_HINT,
  },
];

/** The redirect limit and the two time-outs, for a request or for the workspace. */
export function CountFields({
  values,
  placeholder,
  onChange,
}: {
  values: Partial<Record<CountKey, number>>;
  placeholder: (key: CountKey) => string;
  onChange: (key: CountKey, value: number | undefined) => void;
}) {
  return COUNTS.map((count) => (
    <CountField
      key={count.key}
      label={count.label}
      value={values[count.key]}
      scale={count.scale}
      most={count.most}
      placeholder={placeholder(count.key)}
      hint={count.hint}
      onChange={(value) => onChange(count.key, value)}
    />
  ));
}

function withMember<K extends keyof RequestSettings>(
  settings: RequestSettings,
  key: K,
  value: RequestSettings[K] | undefined,
): RequestSettings {
  const next = { ...settings };
  if (value === undefined || value === "inherit") delete next[key];
  else next[key] = value;
  return next;
}

function TextField({
  label,
  value,
  type = "text",
  placeholder,
  onChange,
}: {
  label: string;
  value: string;
  type?: "text" | "password";
  placeholder?: string;
  onChange: (value: string) => void;
}) {
  const id = useId();
  return (
    <Field label={label} id={id}>
      <Input
        id={id}
        aria-label={label}
        type={type}
        className="w-72"
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </Field>
  );
}

/** The request's own certificate files, as a cURL command names them; read by the core when it is sent. */
function CertificateFiles({ own, onChange }: { own: RequestSettings; onChange: (settings: RequestSettings) => void }) {
  const certificate = own.clientCertificate ?? { type: "pem" as const, certificateFile: "" };
  const setCertificate = (change: Partial<FileCertificate>) => {
    const next = { ...certificate, ...change };
    const { clientCertificate: _old, ...rest } = own;
    onChange(
      next.certificateFile === "" && !next.keyFile && !next.passphrase ? rest : { ...own, clientCertificate: next },
    );
  };
  return (
    <>
      <TextField
        label="CA file"
        value={own.caFile ?? ""}
        placeholder="Trusted besides Settings' CAs"
        onChange={(caFile) => onChange(withMember(own, "caFile", caFile === "" ? undefined : caFile))}
      />
      <Choose
        label="Client certificate type"
        value={certificate.type}
        options={[
          { id: "pem", label: "PEM" },
          { id: "pkcs12", label: "PKCS#12" },
        ]}
        onChange={(type) => setCertificate({ type })}
      />
      <TextField
        label="Client certificate file"
        value={certificate.certificateFile}
        placeholder="For this request's host"
        onChange={(certificateFile) => setCertificate({ certificateFile })}
      />
      {certificate.type === "pem" ? (
        <TextField
          label="Key file"
          value={certificate.keyFile ?? ""}
          placeholder="When not in the certificate's file"
          onChange={(keyFile) => setCertificate(keyFile === "" ? { keyFile: undefined } : { keyFile })}
        />
      ) : null}
      <TextField
        label="Passphrase"
        type="password"
        value={certificate.passphrase ?? ""}
        onChange={(passphrase) => setCertificate(passphrase === "" ? { passphrase: undefined } : { passphrase })}
      />
    </>
  );
}

export function SettingsEditor({
  settings,
  onChange,
}: {
  settings: RequestSettings | undefined;
  onChange: (settings: RequestSettings) => void;
}) {
  const own = settings ?? {};
  const set = <K extends keyof RequestSettings>(key: K, value: RequestSettings[K] | undefined) =>
    onChange(withMember(own, key, value));
  return (
    <div data-testid="request-settings" className="flex flex-col">
      <Choose
        label="Verify certificates"
        value={own.verify ?? "inherit"}
        options={CHOICES}
        onChange={(v) => set("verify", v)}
      />
      <Choose
        label="Follow redirects"
        value={own.followRedirects ?? "inherit"}
        options={CHOICES}
        onChange={(v) => set("followRedirects", v)}
      />
      <CountFields values={own} placeholder={() => "Workspace's"} onChange={(key, v) => set(key, v)} />
      <Choose
        label="HTTP version"
        value={own.httpVersion ?? "auto"}
        options={HTTP_VERSIONS}
        onChange={(v) => set("httpVersion", v === "auto" ? undefined : v)}
      />
      <Choose
        label="Proxy"
        value={own.proxy ?? "inherit"}
        options={[
          { id: "inherit", label: "Workspace default" },
          { id: "none", label: "No proxy" },
        ]}
        onChange={(v) => set("proxy", v)}
      />
      <Choose label="Cookies" value={own.cookies ?? "inherit"} options={CHOICES} onChange={(v) => set("cookies", v)} />
      <CertificateFiles own={own} onChange={onChange} />
    </div>
  );
}
