// The option names the cURL reader knows, by what it does with them.

/** Options that take a value which is dropped; the option is listed as ignored. */
export const IGNORED_WITH_VALUE: ReadonlySet<string> = new Set([
  "-x",
  "--proxy",
  "--resolve",
  "--connect-to",
  "--unix-socket",
  "--abstract-unix-socket",
  "-o",
  "--output",
  "--output-dir",
  "-c",
  "--cookie-jar",
  "--cacert",
  "--cert",
  "--key",
  "--capath",
  "--interface",
  "--proxy-user",
  "-U",
  "--proxy-cacert",
  "--proxy-cert",
  "--proxy-key",
  "--proxy-header",
  "--connect-timeout",
  "-m",
  "--max-time",
  "--retry",
  "--retry-delay",
  "--max-redirs",
  "--noproxy",
  "--dns-interface",
  "--dns-servers",
  "--socks5",
  "--socks5-hostname",
  "--pinnedpubkey",
  "--ciphers",
]);

/** Switches that change nothing here but are worth telling the user about. */
export const IGNORED_SWITCHES: ReadonlySet<string> = new Set([
  "-k",
  "--insecure",
  "-L",
  "--location",
  "--location-trusted",
]);

export const HEAD_SWITCHES: ReadonlySet<string> = new Set(["-I", "--head"]);

export const GET_SWITCHES: ReadonlySet<string> = new Set(["-G", "--get"]);

/** Switches accepted without a word: they affect only how the command line tool prints or connects. */
export const ACCEPTED_SWITCHES: ReadonlySet<string> = new Set([
  "-s",
  "--silent",
  "-S",
  "--show-error",
  "-v",
  "--verbose",
  "-g",
  "--globoff",
  "-G",
  "--get",
  "-i",
  "--include",
  "-N",
  "--no-buffer",
  "--compressed",
  "-f",
  "--fail",
  "-4",
  "-6",
  "--http1.0",
  "--http1.1",
  "--http2",
  "--http2-prior-knowledge",
  "-n",
  "--netrc",
  "--path-as-is",
]);

export const DATA_OPTIONS: ReadonlySet<string> = new Set([
  "-d",
  "--data",
  "--data-raw",
  "--data-binary",
  "--data-ascii",
  "--data-urlencode",
  "--json",
]);

/** Data options whose pieces are joined with nothing between them. */
export const VERBATIM_DATA_OPTIONS: ReadonlySet<string> = new Set(["--data-raw", "--data-binary", "--json"]);

const OWN_VALUE_OPTIONS = [
  "-X",
  "--request",
  "-H",
  "--header",
  "-u",
  "--user",
  "--url",
  "-A",
  "--user-agent",
  "-e",
  "--referer",
  "-b",
  "--cookie",
];

export const VALUE_OPTIONS: ReadonlySet<string> = new Set([
  ...IGNORED_WITH_VALUE,
  ...DATA_OPTIONS,
  ...OWN_VALUE_OPTIONS,
]);

export function isSwitch(name: string): boolean {
  return IGNORED_SWITCHES.has(name) || HEAD_SWITCHES.has(name) || ACCEPTED_SWITCHES.has(name);
}
