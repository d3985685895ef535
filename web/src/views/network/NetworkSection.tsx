// Settings › Network: the workspace's defaults for how requests are sent,
// its proxy, the CA certificates added beside the system's, client
// certificates by host, and the cookie jar.
import { useState } from "react";
import type { AddedCa, ClientCertificateEntry, ProxyMode, TransportSettings } from "../../model/transport";
import { DEFAULT_TRANSPORT, MOST_STREAMED_LIMIT_MB } from "../../model/transport";
import { SettingsRow } from "../../account/AccountSection";
import { Button } from "../../ui/button";
import { Checkbox } from "../../ui/checkbox";
import { Choice } from "../../ui/choice";
import { Input } from "../../ui/input";
import { CountField, CountFields } from "../editor/SettingsEditor";
import { CookiesDialog } from "./CookiesDialog";

const PROXY_MODES: ReadonlyArray<{ id: ProxyMode; label: string }> = [
  { id: "environment", label: "Environment variables" },
  { id: "none", label: "No proxy" },
  { id: "custom", label: "Proxy URL" },
];

function newId(): string {
  return crypto.randomUUID();
}

function base64Of(bytes: ArrayBuffer): string {
  let binary = "";
  const view = new Uint8Array(bytes);
  for (let i = 0; i < view.length; i += 0x8000) binary += String.fromCharCode(...view.subarray(i, i + 0x8000));
  return btoa(binary);
}

const PEM_BEGIN = "-----BEGIN CERTIFICATE-----";

/** PEM files read into added CAs; a file holding no certificate is named in the answer. */
export async function casOf(files: File[]): Promise<{ added: AddedCa[]; refused: string[] }> {
  const added: AddedCa[] = [];
  const refused: string[] = [];
  for (const file of files) {
    const pem = await file.text();
    if (pem.includes(PEM_BEGIN)) added.push({ id: newId(), name: file.name, pem });
    else refused.push(file.name);
  }
  return { added, refused };
}

function Flag({ label, checked, onChange }: { label: string; checked: boolean; onChange: (on: boolean) => void }) {
  return <Checkbox aria-label={label} checked={checked} onCheckedChange={(on) => onChange(on === true)} />;
}

const CERTIFICATE_KINDS = [
  { id: "pem", label: "PEM certificate and key" },
  { id: "pkcs12", label: "PKCS#12" },
] as const;

function ClientCertificateForm({ onAdd }: { onAdd: (entry: ClientCertificateEntry) => void }) {
  const [host, setHost] = useState("");
  const [port, setPort] = useState("");
  const [kind, setKind] = useState<"pem" | "pkcs12">("pem");
  const [files, setFiles] = useState<{ certificate?: File; key?: File; pkcs12?: File }>({});
  const [passphrase, setPassphrase] = useState("");
  const [problem, setProblem] = useState("");
  const fileInput = (label: string, which: "certificate" | "key" | "pkcs12") => (
    <label className="flex flex-col gap-0.5 text-xs">
      {label}
      <input
        aria-label={label}
        type="file"
        className="text-xs"
        onChange={(e) => setFiles({ ...files, [which]: e.target.files?.[0] })}
      />
    </label>
  );
  const add = async () => {
    if (host.trim() === "") return setProblem("Enter the host the certificate is for.");
    if (port.trim() !== "" && !/^\d{1,5}$/.test(port.trim())) return setProblem("A port is a number up to 65535.");
    const entry: ClientCertificateEntry = {
      id: newId(),
      host: host.trim(),
      port: port.trim(),
      kind,
      certificate: "",
      certificateName: "",
      key: "",
      keyName: "",
      pkcs12: "",
      pkcs12Name: "",
      passphrase,
    };
    if (kind === "pkcs12") {
      if (!files.pkcs12) return setProblem("Choose the PKCS#12 file.");
      entry.pkcs12 = base64Of(await files.pkcs12.arrayBuffer());
      entry.pkcs12Name = files.pkcs12.name;
    } else {
      if (!files.certificate) return setProblem("Choose the certificate file.");
      entry.certificate = await files.certificate.text();
      entry.certificateName = files.certificate.name;
      if (files.key) {
        entry.key = await files.key.text();
        entry.keyName = files.key.name;
      }
    }
    setProblem("");
    onAdd(entry);
  };
  return (
    <fieldset aria-label="Add a client certificate" className="flex flex-col gap-2 py-2">
      <div className="flex gap-2">
        <Input
          aria-label="Certificate host"
          placeholder="api.example.com"
          value={host}
          onChange={(e) => setHost(e.target.value)}
        />
        <Input
          aria-label="Certificate port"
          placeholder="Any port"
          className="w-28"
          value={port}
          onChange={(e) => setPort(e.target.value)}
        />
      </div>
      <Choice label="Certificate kind" value={kind} options={CERTIFICATE_KINDS} onChoose={setKind} />
      {kind === "pem" ? (
        <div className="flex gap-4">
          {fileInput("Certificate file", "certificate")}
          {fileInput("Key file", "key")}
        </div>
      ) : (
        fileInput("PKCS#12 file", "pkcs12")
      )}
      <Input
        aria-label="Certificate passphrase"
        type="password"
        placeholder="Passphrase (if any)"
        value={passphrase}
        onChange={(e) => setPassphrase(e.target.value)}
      />
      {problem ? <p className="text-xs text-red-600 dark:text-red-400">{problem}</p> : null}
      <div>
        <Button onClick={() => void add()}>Add client certificate</Button>
      </div>
    </fieldset>
  );
}

export function NetworkSection({
  settings,
  onChange,
}: {
  settings: TransportSettings;
  onChange: (change: Partial<TransportSettings>) => void;
}) {
  const [cookiesOpen, setCookiesOpen] = useState(false);
  const [caProblem, setCaProblem] = useState("");
  const proxy = settings.proxy;
  const setProxy = (change: Partial<TransportSettings["proxy"]>) => onChange({ proxy: { ...proxy, ...change } });
  const addCas = async (list: FileList | null) => {
    const { added, refused } = await casOf([...(list ?? [])]);
    setCaProblem(refused.length > 0 ? `No PEM certificate in ${refused.join(", ")}.` : "");
    if (added.length > 0) onChange({ caCertificates: [...settings.caCertificates, ...added] });
  };
  return (
    <div data-testid="network-settings">
      <SettingsRow label="Verify certificates" hint="A request's own setting comes first.">
        <Flag label="Verify certificates" checked={settings.verify} onChange={(verify) => onChange({ verify })} />
      </SettingsRow>
      <SettingsRow label="Follow redirects">
        <Flag
          label="Follow redirects"
          checked={settings.followRedirects}
          onChange={(followRedirects) => onChange({ followRedirects })}
        />
      </SettingsRow>
      <CountFields
        values={settings}
        placeholder={(key) => String(DEFAULT_TRANSPORT[key] / (key === "maxRedirects" ? 1 : 1000))}
        onChange={(key, value) => onChange({ [key]: value ?? DEFAULT_TRANSPORT[key] })}
      />
      <CountField
        label="Largest response (MB)"
        value={settings.streamedLimitMb}
        scale={1}
        most={MOST_STREAMED_LIMIT_MB}
        placeholder={String(DEFAULT_TRANSPORT.streamedLimitMb)}
        hint={`Enter a whole number of megabytes up to ${MOST_STREAMED_LIMIT_MB}.`}
        onChange={(value) => onChange({ streamedLimitMb: value ? value : DEFAULT_TRANSPORT.streamedLimitMb })}
      />
      <SettingsRow label="Cookies" hint="Keep the cookies answers set, and send them back.">
        <Flag label="Cookies" checked={settings.cookies} onChange={(cookies) => onChange({ cookies })} />
        <Button onClick={() => setCookiesOpen(true)}>Manage cookies</Button>
      </SettingsRow>
      <h2 className="mt-4 text-sm font-semibold">Proxy</h2>
      <p className="text-xs text-slate-500">Loopback addresses are never proxied.</p>
      <Choice
        label="Proxy"
        className="my-2"
        value={proxy.mode}
        options={PROXY_MODES}
        onChoose={(mode) => setProxy({ mode })}
      />
      {proxy.mode === "custom" ? (
        <div className="grid grid-cols-2 gap-2">
          <Input
            aria-label="Proxy URL"
            placeholder="http://proxy.example:3128"
            className="col-span-2"
            value={proxy.url}
            onChange={(e) => setProxy({ url: e.target.value })}
          />
          <Input
            aria-label="Proxy user"
            placeholder="User"
            value={proxy.username}
            onChange={(e) => setProxy({ username: e.target.value })}
          />
          <Input
            aria-label="Proxy password"
            type="password"
            placeholder="Password"
            value={proxy.password}
            onChange={(e) => setProxy({ password: e.target.value })}
          />
          <Input
            aria-label="Proxy bypass"
            placeholder="Hosts not proxied: internal.example, .corp"
            className="col-span-2"
            value={proxy.bypass}
            onChange={(e) => setProxy({ bypass: e.target.value })}
          />
        </div>
      ) : null}
      <h2 className="mt-4 text-sm font-semibold">CA certificates</h2>
      <p className="text-xs text-slate-500">Trusted besides the system's.</p>
      <ul className="my-1 text-sm">
        {settings.caCertificates.map((ca) => (
          <li key={ca.id} className="flex items-center justify-between">
            {ca.name}
            <Button
              size="sm"
              variant="ghost"
              aria-label={`Remove ${ca.name}`}
              onClick={() => onChange({ caCertificates: settings.caCertificates.filter((c) => c.id !== ca.id) })}
            >
              Remove
            </Button>
          </li>
        ))}
      </ul>
      <div className="flex gap-4 text-xs">
        <label className="flex flex-col">
          Add PEM files
          <input
            aria-label="Add CA files"
            type="file"
            multiple
            accept=".pem,.crt,.cer"
            onChange={(e) => void addCas(e.target.files)}
          />
        </label>
        <label className="flex flex-col">
          Add a folder
          <input
            aria-label="Add CA folder"
            type="file"
            {...{ webkitdirectory: "" }}
            onChange={(e) => void addCas(e.target.files)}
          />
        </label>
      </div>
      {caProblem ? <p className="text-xs text-red-600 dark:text-red-400">{caProblem}</p> : null}
      <h2 className="mt-4 text-sm font-semibold">Client certificates</h2>
      <ul className="my-1 text-sm">
        {settings.clientCertificates.map((entry) => (
          <li key={entry.id} className="flex items-center justify-between">
            {entry.host}
            {entry.port ? `:${entry.port}` : ""} · {entry.kind === "pkcs12" ? entry.pkcs12Name : entry.certificateName}
            <Button
              size="sm"
              variant="ghost"
              aria-label={`Remove certificate for ${entry.host}`}
              onClick={() =>
                onChange({ clientCertificates: settings.clientCertificates.filter((c) => c.id !== entry.id) })
              }
            >
              Remove
            </Button>
          </li>
        ))}
      </ul>
      <ClientCertificateForm
        onAdd={(entry) => onChange({ clientCertificates: [...settings.clientCertificates, entry] })}
      />
      <CookiesDialog open={cookiesOpen} onOpenChange={setCookiesOpen} />
    </div>
  );
}
