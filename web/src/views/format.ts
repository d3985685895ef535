// Display forms of sizes, times and status codes, shared by the response
// viewer, the status bar and the history list.

const KIB = 1024;
const MIB = 1024 * 1024;

function finiteOrZero(value: number): number {
  return Number.isFinite(value) ? value : 0;
}

export function formatSize(bytes: number): string {
  const size = Math.max(0, finiteOrZero(bytes));
  if (size < KIB) return `${Math.round(size)} B`;
  if (size < MIB) return `${(size / KIB).toFixed(1)} KB`;
  return `${(size / MIB).toFixed(1)} MB`;
}

export function formatTime(ms: number): string {
  return `${Math.max(0, Math.round(finiteOrZero(ms)))} ms`;
}

/** A status of 0 marks an exchange the core refused to complete. */
export function formatStatus(status: number): string {
  return status > 0 ? String(status) : "Blocked";
}

/** The registered reason phrases (the IANA HTTP status code registry); HTTP/2 answers carry none of their own. */
const REASONS: Record<number, string> = {
  100: "Continue",
  101: "Switching Protocols",
  102: "Processing",
  103: "Early Hints",
  200: "OK",
  201: "Created",
  202: "Accepted",
  203: "Non-Authoritative Information",
  204: "No Content",
  205: "Reset Content",
  206: "Partial Content",
  207: "Multi-Status",
  208: "Already Reported",
  226: "IM Used",
  300: "Multiple Choices",
  301: "Moved Permanently",
  302: "Found",
  303: "See Other",
  304: "Not Modified",
  305: "Use Proxy",
  307: "Temporary Redirect",
  308: "Permanent Redirect",
  400: "Bad Request",
  401: "Unauthorized",
  402: "Payment Required",
  403: "Forbidden",
  404: "Not Found",
  405: "Method Not Allowed",
  406: "Not Acceptable",
  407: "Proxy Authentication Required",
  408: "Request Timeout",
  409: "Conflict",
  410: "Gone",
  411: "Length Required",
  412: "Precondition Failed",
  413: "Content Too Large",
  414: "URI Too Long",
  415: "Unsupported Media Type",
  416: "Range Not Satisfiable",
  417: "Expectation Failed",
  421: "Misdirected Request",
  422: "Unprocessable Content",
  423: "Locked",
  424: "Failed Dependency",
  425: "Too Early",
  426: "Upgrade Required",
  428: "Precondition Required",
  429: "Too Many Requests",
  431: "Request Header Fields Too Large",
  451: "Unavailable For Legal Reasons",
  500: "Internal Server Error",
  501: "Not Implemented",
  502: "Bad Gateway",
  503: "Service Unavailable",
  504: "Gateway Timeout",
  505: "HTTP Version Not Supported",
  506: "Variant Also Negotiates",
  507: "Insufficient Storage",
  508: "Loop Detected",
  510: "Not Extended",
  511: "Network Authentication Required",
};

/** "200 OK"; a code without a registered phrase reads as the number alone. */
export function statusWithReason(status: number): string {
  const reason = REASONS[status];
  return status > 0 && reason ? `${status} ${reason}` : formatStatus(status);
}

/** Milliseconds with two decimals: a loopback exchange takes well under one. */
export function formatPreciseTime(ms: number): string {
  return `${Math.max(0, finiteOrZero(ms)).toFixed(2)} ms`;
}

export function summaryLine(status: number, timeMs: number, sizeBytes: number): string {
  if (status === 0) return "Blocked";
  return [formatStatus(status), formatTime(timeMs), formatSize(sizeBytes)].join(" · ");
}

export type StatusTone = "success" | "info" | "warning" | "danger";

export function statusTone(status: number): StatusTone {
  if (status >= 200 && status <= 299) return "success";
  if (status >= 300 && status <= 399) return "info";
  if (status >= 400 && status <= 499) return "warning";
  return "danger";
}

/** Text colour classes for each tone, light and dark. */
export const TONE_TEXT: Record<StatusTone, string> = {
  success: "text-emerald-600 dark:text-emerald-400",
  info: "text-sky-600 dark:text-sky-400",
  warning: "text-amber-600 dark:text-amber-400",
  danger: "text-red-600 dark:text-red-400",
};

/** Badge classes (tinted background) for each tone. */
export const TONE_BADGE: Record<StatusTone, string> = {
  success: "bg-emerald-500/15 text-emerald-700 dark:text-emerald-300",
  info: "bg-sky-500/15 text-sky-700 dark:text-sky-300",
  warning: "bg-amber-500/15 text-amber-700 dark:text-amber-300",
  danger: "bg-red-500/15 text-red-700 dark:text-red-300",
};
