// The walk over a command's words: every option is looked up in curl's own
// table, short options may be bundled ("-sSo out", "-sXPOST"), and what each
// one asks for is collected for the request.
import type { KeyValueRow } from "../../model/documents";
import { formEncode } from "../../model/formCodec";
import type { RequestSettings } from "../../model/transport";
import { readFormField } from "./formField";
import { type CurlOption, longOption, shortOption } from "./options";
import { takeTransport } from "./transport";

export const FILE_READ_WARNING = "file reads are not imported";
export const FORM_WARNING = "form fields (-F) that do not read as fields are not imported";

/** One data option's contribution to the body, as curl would send it. */
export interface DataPiece {
  text: string;
  /** A --json piece is appended without "&". */
  json: boolean;
}

export interface HeaderLine {
  key: string;
  value: string;
}

/** What the walk over the words collects before the request is put together. */
export class Collected {
  method: string | null = null;
  head = false;
  get = false;
  json = false;
  /** A data option named a file, whose bytes are not there. */
  dataFromFile = false;
  /** The files data options named ("@path"): one alone becomes a file body. */
  dataFiles: string[] = [];
  form = false;
  formRows: KeyValueRow[] = [];
  upload = false;
  /** What -T sends. */
  uploadFile: string | null = null;
  urls: string[] = [];
  headers: HeaderLine[] = [];
  /** Header names given with nothing after the colon: curl then sends no header of that name. */
  removedHeaders: string[] = [];
  data: DataPiece[] = [];
  urlQuery: string[] = [];
  user: string | null = null;
  /** The last of --basic, --digest and --ntlm given. */
  authScheme: "basic" | "digest" | "ntlm" = "basic";
  /** --aws-sigv4's "provider1[:provider2[:region[:service]]]". */
  awsSigv4: string | null = null;
  bearer: string | null = null;
  cookies: string[] = [];
  ignored: string[] = [];
  warnings: string[] = [];
  settings: RequestSettings = {};

  warn(warning: string): void {
    if (!this.warnings.includes(warning)) this.warnings.push(warning);
  }

  header(text: string): void {
    if (text.startsWith("@")) {
      this.warn(FILE_READ_WARNING);
      return;
    }
    const colon = text.indexOf(":");
    if (colon >= 0) {
      const key = text.slice(0, colon).trim();
      const value = text.slice(colon + 1).trim();
      if (value === "") this.removedHeaders.push(key.toLowerCase());
      else this.headers.push({ key, value });
    } else if (text.trimEnd().endsWith(";")) {
      // "Name;" is curl's way to send a header with an empty value.
      this.headers.push({ key: text.trimEnd().slice(0, -1).trim(), value: "" });
    }
    // Text with neither is not sent by curl.
  }

  takeData(option: string, value: string): void {
    const json = option === "--json";
    if (json) this.json = true;
    // Only --data-raw takes "@" literally.
    const piece =
      option === "--data-urlencode"
        ? urlencodedPiece(value)
        : option !== "--data-raw" && value.startsWith("@")
          ? null
          : value;
    if (piece === null) {
      this.dataFromFile = true;
      if (option !== "--data-urlencode" && value.length > 2) this.dataFiles.push(value.slice(1));
      else this.dataFiles.push("");
    } else {
      this.data.push({ text: piece, json });
    }
  }

  take(option: CurlOption, written: string, value: string): void {
    switch (option.role) {
      case "quiet":
        return;
      case "ignored":
        this.ignored.push(written);
        return;
      case "method":
        this.method = value;
        return;
      case "header":
        this.header(value);
        return;
      case "data":
        this.takeData(option.name, value);
        return;
      case "user":
        this.user = value;
        return;
      case "url":
        this.urls.push(value);
        return;
      case "userAgent":
        this.headers.push({ key: "User-Agent", value });
        return;
      case "referer": {
        // ";auto" asks the tool to follow redirects with referers; the rest is the referer.
        const referer = value.endsWith(";auto") ? value.slice(0, -";auto".length) : value;
        if (referer !== "") this.headers.push({ key: "Referer", value: referer });
        return;
      }
      case "cookie":
        // A value without "=" names a cookie file, which is not read.
        if (value.includes("=")) this.cookies.push(value);
        else this.ignored.push(written);
        return;
      case "bearer":
        this.bearer = value;
        return;
      case "authScheme":
        this.authScheme = option.name.slice(2) as Collected["authScheme"];
        return;
      case "awsSigv4":
        this.awsSigv4 = value;
        return;
      case "form": {
        this.form = true;
        const field = readFormField(value, option.name === "--form-string");
        if (field === null) this.warn(FORM_WARNING);
        else if ("fileContent" in field) this.warn(FILE_READ_WARNING);
        else this.formRows.push(field.row);
        return;
      }
      case "upload":
        this.upload = true;
        // "-" and "." read standard input.
        if (value === "-" || value === ".") this.warn(FILE_READ_WARNING);
        else this.uploadFile = value;
        return;
      case "range":
        this.headers.push({ key: "Range", value: `bytes=${value}` });
        return;
      case "urlQuery":
        this.urlQuery.push(value.startsWith("+") ? value.slice(1) : (urlencodedPiece(value) ?? ""));
        return;
      case "get":
        this.get = true;
        return;
      case "head":
        this.head = true;
        return;
      case "transport":
        if (!takeTransport(this.settings, option.name, value)) this.ignored.push(written);
        return;
    }
  }
}

/** --data-urlencode's forms: "content", "=content" and "name=content" (only the content is encoded); null for a file. */
function urlencodedPiece(value: string): string | null {
  const at = value.search(/[=@]/);
  if (at >= 0 && value.charAt(at) === "@") return null;
  if (at < 0) return formEncode(value, "escaped");
  const name = value.slice(0, at);
  const content = formEncode(value.slice(at + 1), "escaped");
  return name === "" ? content : `${name}=${content}`;
}

/** The option of a "--name" or "--name=value" word ("=" is accepted though the tool itself wants a separate word). */
function readLong(word: string): { option: CurlOption | undefined; written: string; inline: string | undefined } {
  const equals = word.indexOf("=");
  const written = equals < 0 ? word : word.slice(0, equals);
  const inline = equals < 0 ? undefined : word.slice(equals + 1);
  const name = written.slice(2);
  // "--expand-NAME" is NAME with variables expanded, which the reader does not do.
  const expanded = name.startsWith("expand-") ? longOption(name.slice("expand-".length)) : undefined;
  const option = expanded ? { ...expanded, role: "ignored" as const } : longOption(name);
  return { option, written, inline };
}

interface ShortBundle {
  switches: { option: CurlOption; letter: string }[];
  /** The first option that takes a value: the rest of the word is its value, or the next word when nothing is left. */
  valued: { option: CurlOption; letter: string; inline: string } | null;
}

function shortBundle(word: string): ShortBundle | null {
  const bundle: ShortBundle = { switches: [], valued: null };
  for (let at = 1; at < word.length; at += 1) {
    const letter = word.charAt(at);
    const option = shortOption(letter);
    if (!option) return null;
    if (option.takesValue) {
      bundle.valued = { option, letter, inline: word.slice(at + 1) };
      return bundle;
    }
    bundle.switches.push({ option, letter });
  }
  return bundle;
}

export function walk(words: readonly string[]): Collected {
  const collected = new Collected();
  for (let i = 1; i < words.length; i += 1) {
    const word = words[i] as string;
    if (word === "--" || word === "-") continue;
    if (word.startsWith("--")) {
      const { option, written, inline } = readLong(word);
      // Unknown options, and switches written with a value, are skipped alone.
      if (!option || (!option.takesValue && inline !== undefined)) continue;
      if (!option.takesValue) {
        collected.take(option, written, "");
        continue;
      }
      let value = inline;
      if (value === undefined) {
        i += 1;
        if (i >= words.length) break;
        value = words[i] as string;
      }
      collected.take(option, written, value);
    } else if (word.startsWith("-")) {
      const bundle = shortBundle(word);
      // A bundle holding a letter curl does not know is refused by curl; it is skipped whole.
      if (!bundle) continue;
      for (const { option, letter } of bundle.switches) collected.take(option, `-${letter}`, "");
      if (bundle.valued) {
        let value = bundle.valued.inline;
        if (value === "") {
          i += 1;
          if (i >= words.length) break;
          value = words[i] as string;
        }
        collected.take(bundle.valued.option, `-${bundle.valued.letter}`, value);
      }
    } else {
      collected.urls.push(word);
    }
  }
  return collected;
}
