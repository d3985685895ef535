// The options of the curl command line tool, by whether they take a value and
// what the reader does with them. Knowing every option is what keeps an
// option's value from ever being taken for the URL.

export type OptionRole =
  /** Changes only what the tool prints or how it connects: accepted without a word. */
  | "quiet"
  /** Recognised but not carried over: listed in `ignored`. */
  | "ignored"
  | "method"
  | "header"
  | "data"
  | "user"
  | "url"
  | "userAgent"
  | "referer"
  | "cookie"
  | "bearer"
  | "form"
  | "upload"
  | "range"
  | "urlQuery"
  | "get"
  | "head"
  /** --basic, --digest, --ntlm: how the -u credentials are sent. */
  | "authScheme"
  | "awsSigv4"
  /** How the request reaches its server: carried into the request's settings. */
  | "transport";

export interface CurlOption {
  /** The long name, with its two dashes. */
  name: string;
  takesValue: boolean;
  role: OptionRole;
}

const VALUE_ROLES: Record<string, OptionRole> = {
  request: "method",
  header: "header",
  data: "data",
  "data-ascii": "data",
  "data-binary": "data",
  "data-raw": "data",
  "data-urlencode": "data",
  json: "data",
  user: "user",
  url: "url",
  "user-agent": "userAgent",
  referer: "referer",
  cookie: "cookie",
  "oauth2-bearer": "bearer",
  "aws-sigv4": "awsSigv4",
  form: "form",
  "form-string": "form",
  "upload-file": "upload",
  range: "range",
  "url-query": "urlQuery",
};

/** Options that take a value; those without a role above are ignored. Later releases' options are included. */
const VALUE_OPTIONS = `abstract-unix-socket alt-svc aws-sigv4 cacert capath cert cert-type ciphers config
connect-timeout connect-to continue-at cookie cookie-jar create-file-mode crlfile curves data data-ascii
data-binary data-raw data-urlencode delegation dns-interface dns-ipv4-addr dns-ipv6-addr dns-servers doh-url
dump-header ech egd-file engine etag-compare etag-save expect100-timeout form form-string ftp-account
ftp-alternative-to-user ftp-method ftp-port ftp-ssl-ccc-mode happy-eyeballs-timeout-ms haproxy-clientip header
hostpubmd5 hostpubsha256 hsts interface ip-tos ipfs-gateway json keepalive-cnt keepalive-time key key-type
knownhosts krb libcurl limit-rate local-port login-options mail-auth mail-from mail-rcpt max-filesize max-redirs
max-time netrc-file noproxy oauth2-bearer output output-dir parallel-max parallel-max-host pass pinnedpubkey
preproxy proto proto-default proto-redir proxy proxy-cacert proxy-capath proxy-cert proxy-cert-type
proxy-ciphers proxy-crlfile proxy-header proxy-key proxy-key-type proxy-pass proxy-pinnedpubkey
proxy-service-name proxy-tls13-ciphers proxy-tlsauthtype proxy-tlspassword proxy-tlsuser proxy-user proxy1.0
pubkey quote random-file range rate referer request request-target resolve retry retry-delay retry-max-time
sasl-authzid service-name sigalgs socks4 socks4a socks5 socks5-gssapi-service socks5-hostname speed-limit
speed-time ssl-sessions stderr telnet-option tftp-blksize time-cond tls-max tls13-ciphers tlsauthtype
tlspassword tlsuser trace trace-ascii trace-config unix-socket upload-file upload-flags url url-query user
user-agent variable vlan-priority write-out`;

/** Switches that affect only the tool's own output, files or connection plumbing. */
const QUIET_SWITCHES = `append ca-native compressed create-dirs disable fail fail-early fail-with-body globoff
help http0.9 http1.0 http1.1 http2 http2-prior-knowledge http3 http3-only include ipv4 ipv6 list-only manual
mptcp netrc netrc-optional no-alpn no-buffer no-clobber no-keepalive no-npn no-progress-meter no-sessionid
out-null parallel parallel-immediate path-as-is progress-bar proxy-ca-native raw remote-header-name
remote-name remote-name-all remote-time remove-on-error retry-all-errors retry-connrefused show-error
show-headers silent skip-existing styled-output suppress-connect-headers tcp-fastopen tcp-nodelay trace-time
verbose version xattr`;

/** Switches that would change what is sent or how, which the request cannot carry. */
const IGNORED_SWITCHES = `anyauth cert-status compressed-ssh crlf disable-eprt disable-epsv
disallow-username-in-url doh-cert-status doh-insecure dump-ca-embed false-start follow form-escape
ftp-create-dirs ftp-pasv ftp-pret ftp-skip-pasv-ip ftp-ssl-ccc ftp-ssl-control haproxy-protocol
ignore-content-length insecure junk-session-cookies location location-trusted mail-rcpt-allowfails metalink
negotiate next ntlm-wb post301 post302 post303 proxy-anyauth proxy-basic proxy-digest proxy-dump-ca-embed
proxy-http2 proxy-insecure proxy-negotiate proxy-ntlm proxy-ssl-allow-beast proxy-ssl-auto-client-cert
proxy-tlsv1 proxytunnel sasl-ir socks5-basic socks5-gssapi socks5-gssapi-nec ssl ssl-allow-beast
ssl-auto-client-cert ssl-no-revoke ssl-reqd ssl-revoke-best-effort sslv2 sslv3 tftp-no-options tls-earlydata
tlsv1 tlsv1.0 tlsv1.1 tlsv1.2 tlsv1.3 tr-encoding use-ascii`;

/** The one-letter forms. */
const SHORT_NAMES: Record<string, string> = {
  a: "append",
  A: "user-agent",
  b: "cookie",
  B: "use-ascii",
  c: "cookie-jar",
  C: "continue-at",
  d: "data",
  D: "dump-header",
  e: "referer",
  E: "cert",
  f: "fail",
  F: "form",
  g: "globoff",
  G: "get",
  h: "help",
  H: "header",
  i: "include",
  I: "head",
  j: "junk-session-cookies",
  J: "remote-header-name",
  k: "insecure",
  K: "config",
  l: "list-only",
  L: "location",
  m: "max-time",
  M: "manual",
  n: "netrc",
  N: "no-buffer",
  o: "output",
  O: "remote-name",
  p: "proxytunnel",
  P: "ftp-port",
  q: "disable",
  Q: "quote",
  r: "range",
  R: "remote-time",
  s: "silent",
  S: "show-error",
  t: "telnet-option",
  T: "upload-file",
  u: "user",
  U: "proxy-user",
  v: "verbose",
  V: "version",
  w: "write-out",
  x: "proxy",
  X: "request",
  y: "speed-time",
  Y: "speed-limit",
  z: "time-cond",
  Z: "parallel",
  "0": "http1.0",
  "1": "tlsv1",
  "2": "sslv2",
  "3": "sslv3",
  "4": "ipv4",
  "6": "ipv6",
  "#": "progress-bar",
  ":": "next",
};

/** Carried into the request's settings (certificates, time-outs, HTTP version). */
const TRANSPORT_OPTIONS = [
  "insecure",
  "cacert",
  "cert",
  "key",
  "cert-type",
  "pass",
  "max-time",
  "connect-timeout",
  "max-redirs",
  "http1.1",
  "http2",
  "http2-prior-knowledge",
];

function table(): Map<string, CurlOption> {
  const options = new Map<string, CurlOption>();
  const add = (list: string, takesValue: boolean, role: (name: string) => OptionRole) => {
    for (const name of list.split(/\s+/))
      if (name) options.set(name, { name: `--${name}`, takesValue, role: role(name) });
  };
  add(VALUE_OPTIONS, true, (name) => VALUE_ROLES[name] ?? "ignored");
  add(QUIET_SWITCHES, false, () => "quiet");
  add(IGNORED_SWITCHES, false, () => "ignored");
  for (const name of TRANSPORT_OPTIONS) {
    const known = options.get(name);
    if (known) options.set(name, { ...known, role: "transport" });
  }
  options.set("get", { name: "--get", takesValue: false, role: "get" });
  options.set("head", { name: "--head", takesValue: false, role: "head" });
  for (const scheme of ["basic", "digest", "ntlm"])
    options.set(scheme, { name: `--${scheme}`, takesValue: false, role: "authScheme" });
  return options;
}

const LONG = table();

/** The option named by a long name without its dashes; `no-` before a switch turns it off, which changes nothing here. */
export function longOption(name: string): CurlOption | undefined {
  const known = LONG.get(name);
  if (known) return known;
  if (name.startsWith("no-")) {
    const negated = LONG.get(name.slice(3));
    if (negated && !negated.takesValue) return { name: `--${name}`, takesValue: false, role: "quiet" };
  }
  return undefined;
}

export function shortOption(letter: string): CurlOption | undefined {
  const long = SHORT_NAMES[letter];
  return long === undefined ? undefined : LONG.get(long);
}
