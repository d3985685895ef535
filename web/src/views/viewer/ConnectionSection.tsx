// What the connection of a response was, for the Timing panel.
import type { ConnectionDetails, Hop, PeerCertificate } from "../../model/bridgeRecords";

export const NOT_VERIFIED = "Certificate not verified";

/** The connection that carried the final answer. */
export function finalConnection(hops: readonly Hop[] | undefined): ConnectionDetails | null {
  return hops && hops.length > 0 ? (hops[hops.length - 1]?.connection ?? null) : null;
}

function Row({ label, value }: { label: string; value: string }) {
  return (
    <div className="contents">
      <dt className="text-slate-500 dark:text-slate-400">{label}</dt>
      <dd className="break-all text-right">{value}</dd>
    </div>
  );
}

function Certificate({ certificate }: { certificate: PeerCertificate }) {
  return (
    <li className="border-t border-slate-100 pt-1 dark:border-slate-800">
      <div className="font-medium">{certificate.subject}</div>
      <div className="text-slate-500 dark:text-slate-400">Issued by {certificate.issuer}</div>
      <div className="text-slate-500 dark:text-slate-400">
        Valid {certificate.validFrom} to {certificate.validTo}
      </div>
      {certificate.subjectAltNames.length > 0 ? <div>{certificate.subjectAltNames.join(", ")}</div> : null}
      <div className="break-all font-mono text-[10px]">SHA-256 {certificate.sha256}</div>
    </li>
  );
}

export function ConnectionSection({ connection }: { connection: ConnectionDetails }) {
  const tls = connection.tls;
  return (
    <section aria-label="Connection" className="mt-2">
      <h3 className="mb-1 text-xs font-semibold">Connection</h3>
      <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-0.5 text-xs">
        <Row label="HTTP version" value={connection.httpVersion} />
        <Row label="Remote address" value={`${connection.remoteAddress}:${connection.remotePort}`} />
        <Row label="Connection" value={connection.reused ? "Reused" : "New"} />
        {connection.proxy ? <Row label="Proxy" value={connection.proxy} /> : null}
        {tls ? (
          <>
            <Row label="TLS" value={tls.resumed ? `${tls.protocol} (resumed)` : tls.protocol} />
            <Row label="Cipher" value={tls.cipher} />
            {tls.alpn ? <Row label="ALPN" value={tls.alpn} /> : null}
            <Row label="Certificate" value={tls.verified ? "Verified" : NOT_VERIFIED} />
            {tls.clientCertificate ? <Row label="Client certificate" value={tls.clientCertificate} /> : null}
          </>
        ) : null}
      </dl>
      {tls && tls.chain.length > 0 ? (
        <ol aria-label="Certificate chain" className="mt-1 flex max-w-96 flex-col gap-1 text-xs">
          {tls.chain.map((certificate) => (
            <Certificate key={certificate.sha256} certificate={certificate} />
          ))}
        </ol>
      ) : null}
    </section>
  );
}
