// A run's data file: CSV with a header row, or a JSON array of objects. Each
// row is one iteration's values. A CSV value may be quoted, and then holds
// commas, quotes ("" for one) and line breaks; a line's number is counted in
// the file's own lines, so an error points where an editor shows it.
export type IterationRow = Record<string, unknown>;

export type DataRead = { ok: true; rows: IterationRow[] } | { ok: false; message: string };

interface CsvLine {
  /** The file's line the record starts on, 1-based. */
  line: number;
  cells: string[];
}

class CsvError extends Error {}

function csvRecords(text: string): CsvLine[] {
  const records: CsvLine[] = [];
  let cells: string[] = [];
  let cell = "";
  let line = 1;
  let start = 1;
  let quoted = false;
  let afterQuote = false;
  const endCell = () => {
    cells.push(cell);
    cell = "";
    afterQuote = false;
  };
  const endRecord = () => {
    endCell();
    // A blank line is no record.
    if (!(cells.length === 1 && cells[0] === "")) records.push({ line: start, cells });
    cells = [];
  };
  for (let at = 0; at < text.length; at++) {
    const char = text[at] as string;
    if (quoted) {
      if (char === '"') {
        if (text[at + 1] === '"') {
          cell += '"';
          at++;
        } else {
          quoted = false;
          afterQuote = true;
        }
      } else {
        if (char === "\n") line++;
        cell += char;
      }
      continue;
    }
    if (char === ",") endCell();
    else if (char === "\r" && text[at + 1] === "\n") continue;
    else if (char === "\n" || char === "\r") {
      endRecord();
      line++;
      start = line;
    } else if (afterQuote) {
      throw new CsvError(`Line ${line} of the data file is not valid CSV: text follows a closing quote.`);
    } else if (char === '"') {
      if (cell !== "")
        throw new CsvError(`Line ${line} of the data file is not valid CSV: a quote inside an unquoted value.`);
      quoted = true;
    } else cell += char;
  }
  if (quoted) throw new CsvError(`Line ${start} of the data file is not valid CSV: a quoted value is not closed.`);
  endRecord();
  return records;
}

function readCsv(text: string): IterationRow[] {
  const [header, ...rows] = csvRecords(text);
  if (!header) return [];
  const names = header.cells;
  if (names.some((name) => name.trim() === ""))
    throw new CsvError(`Line ${header.line} of the data file names a column with no name.`);
  return rows.map(({ line, cells }) => {
    if (cells.length > names.length) {
      throw new CsvError(`Line ${line} of the data file has ${cells.length} values; its header names ${names.length}.`);
    }
    // A column the row stops short of is left out, so the variable comes from the other scopes.
    const row: IterationRow = {};
    cells.forEach((value, index) => {
      row[names[index] as string] = value;
    });
    return row;
  });
}

function isRow(value: unknown): value is IterationRow {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function readJson(text: string): IterationRow[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new CsvError("The data file is not valid JSON.");
  }
  if (!Array.isArray(parsed)) throw new CsvError("A JSON data file holds an array of objects, one per iteration.");
  parsed.forEach((row, index) => {
    if (!isRow(row)) throw new CsvError(`Item ${index + 1} of the data file is not an object.`);
  });
  return parsed as IterationRow[];
}

/** Reads the file's text: JSON when it opens like JSON ("[" or "{" after blanks), CSV otherwise. */
export function readIterationData(text: string): DataRead {
  const body = text.startsWith("\uFEFF") ? text.slice(1) : text;
  try {
    const rows = /^\s*[[{]/.test(body) ? readJson(body) : readCsv(body);
    if (rows.length === 0) return { ok: false, message: "The data file holds no rows." };
    return { ok: true, rows };
  } catch (error) {
    if (error instanceof CsvError) return { ok: false, message: error.message };
    throw error;
  }
}
