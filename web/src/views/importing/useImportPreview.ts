// The import dialog's working state: the taken file or pasted text, a dry-run
// preview that follows them, and the import itself. Every preview and every
// file read is numbered; an answer for an older number is dropped, so a slow
// preview can never overwrite a newer one.
import { useCallback, useEffect, useRef, useState } from "react";
import { NO_WORKSPACE } from "../../model/apiError";
import type { ImportOptions, ImportResult } from "../../model/importResult";
import { messageOf } from "../../native/errors";
import { IMPORT_LIMIT_BYTES, NOT_UTF8, TOO_LARGE, UNREADABLE } from "./importText";

export const PREVIEW_DELAY_MS = 300;

export interface TakenFile {
  name: string;
  size: number;
  /** Null when the file was too large to read. */
  text: string | null;
}

export interface ImportActions {
  preview: (text: string, options: ImportOptions) => Promise<ImportResult>;
  apply: (text: string, options: ImportOptions) => Promise<ImportResult>;
}

/**
 * The file's text. Files are read as UTF-8; a replacement character in the
 * text may be the decoder's mark for bytes that are not UTF-8, which a strict
 * decoding of the bytes tells apart from one the file really holds.
 */
async function readUtf8(file: File): Promise<string | null> {
  const text = await file.text();
  if (!text.includes("\uFFFD")) return text;
  try {
    new TextDecoder("utf-8", { fatal: true }).decode(await file.arrayBuffer());
    return text;
  } catch {
    return null;
  }
}

export function useImportPreview(workspaceId: string, actions: ImportActions) {
  const [pasted, setPasted] = useState("");
  const [file, setFile] = useState<TakenFile | null>(null);
  const [preview, setPreview] = useState<ImportResult | null>(null);
  const [message, setMessage] = useState("");
  const [checking, setChecking] = useState(false);
  const [importing, setImporting] = useState(false);
  const [result, setResult] = useState<ImportResult | null>(null);
  const [includeCookies, setIncludeCookies] = useState(false);
  const previewCount = useRef(0);
  const readCount = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef({ workspaceId, actions, options: { includeCookies } as ImportOptions });
  latest.current = { workspaceId, actions, options: { includeCookies } };

  const stopTimer = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);

  const runPreview = useCallback((text: string, count: number) => {
    if (!latest.current.workspaceId) {
      setPreview(null);
      setMessage(NO_WORKSPACE);
      return;
    }
    setChecking(true);
    latest.current.actions.preview(text, latest.current.options).then(
      (answer) => {
        if (count !== previewCount.current) return;
        setPreview(answer);
        setMessage("");
        setChecking(false);
      },
      (error: unknown) => {
        if (count !== previewCount.current) return;
        setPreview(null);
        setMessage(messageOf(error));
        setChecking(false);
      },
    );
  }, []);

  /** Starts a preview of `text` after `delay`; a blank text clears the preview at once. */
  const startPreview = useCallback(
    (text: string, delay: number) => {
      stopTimer();
      previewCount.current += 1;
      const count = previewCount.current;
      setChecking(false);
      if (text.trim() === "") {
        setPreview(null);
        setMessage("");
        return;
      }
      if (delay === 0) runPreview(text, count);
      else timer.current = setTimeout(() => runPreview(text, count), delay);
    },
    [runPreview, stopTimer],
  );

  const paste = (text: string) => {
    setPasted(text);
    setResult(null);
    startPreview(text, PREVIEW_DELAY_MS);
  };

  const take = (chosen: File) => {
    readCount.current += 1;
    const count = readCount.current;
    setResult(null);
    if (chosen.size > IMPORT_LIMIT_BYTES) {
      stopTimer();
      previewCount.current += 1;
      setChecking(false);
      setFile({ name: chosen.name, size: chosen.size, text: null });
      setPreview(null);
      setMessage(TOO_LARGE);
      return;
    }
    readUtf8(chosen).then(
      (text) => {
        if (count !== readCount.current) return;
        if (text === null) {
          setMessage(NOT_UTF8);
          return;
        }
        setFile({ name: chosen.name, size: chosen.size, text });
        startPreview(text, 0);
      },
      () => {
        if (count !== readCount.current) return;
        setMessage(UNREADABLE);
      },
    );
  };

  const removeFile = () => {
    readCount.current += 1;
    setFile(null);
    startPreview(pasted, 0);
  };

  const reset = useCallback(() => {
    stopTimer();
    previewCount.current += 1;
    readCount.current += 1;
    setPasted("");
    setFile(null);
    setPreview(null);
    setMessage("");
    setChecking(false);
    setImporting(false);
    setResult(null);
    setIncludeCookies(false);
  }, [stopTimer]);

  /** A choice that changes what the import makes: the preview follows it at once. */
  const chooseCookies = (include: boolean) => {
    setIncludeCookies(include);
    latest.current.options = { includeCookies: include };
    const text = file ? file.text : pasted;
    if (text !== null) startPreview(text, 0);
  };

  useEffect(() => stopTimer, [stopTimer]);

  const apply = async () => {
    const text = file ? file.text : pasted;
    if (text === null) return;
    setImporting(true);
    try {
      const answer = await latest.current.actions.apply(text, latest.current.options);
      stopTimer();
      previewCount.current += 1;
      setResult(answer);
      setPasted("");
      setFile(null);
      setPreview(null);
      setMessage("");
    } catch (error) {
      setMessage(messageOf(error));
    } finally {
      setImporting(false);
    }
  };

  return {
    pasted,
    file,
    preview,
    message,
    checking,
    importing,
    result,
    includeCookies,
    chooseCookies,
    canImport: preview !== null && !checking && !importing,
    paste,
    take,
    removeFile,
    apply,
    reset,
  };
}
