// A workspace's Insomnia environments as environments of ours: the base
// environment, and each sub-environment with the base's values beneath its
// own, as Insomnia resolves them.
import type { Environment, Variable } from "../../model/documents";
import { provisionalId } from "../../model/ids";
import type { ImportRun } from "../collection/importRun";
import {
  isReservedName,
  MAX_NAME,
  MAX_VARIABLE_VALUE,
  MAX_VARIABLES,
  Reason,
  VARIABLE_KEY,
} from "../collection/limits";
import { isRecord, jsonText, readText } from "../text";
import { TemplateReader } from "./templates";

type Json = Record<string, unknown>;

/** Nested data is read by dotted names (`{{ _.a.b }}`); deeper than this, a value is kept as JSON text. */
const MAX_NESTING = 8;

function flatten(data: unknown, prefix: string, depth: number, into: Map<string, string>, templates: TemplateReader) {
  if (!isRecord(data)) return;
  for (const [key, value] of Object.entries(data)) {
    const name = prefix === "" ? key : `${prefix}.${key}`;
    if (isRecord(value) && depth < MAX_NESTING) flatten(value, name, depth + 1, into, templates);
    else
      into.set(
        name,
        typeof value === "string" ? templates.read(value) : isRecord(value) ? jsonText(value) : readText(value),
      );
  }
}

function variablesOf(values: Map<string, string>, owner: string, run: ImportRun): Variable[] {
  const variables: Variable[] = [];
  for (const [key, value] of values) {
    const failName = `${owner} ${key}`;
    if (isReservedName(key)) run.fail(failName, Reason.reserved);
    else if (!VARIABLE_KEY.test(key)) run.fail(failName, Reason.variableKey);
    else if (value.length > MAX_VARIABLE_VALUE) run.fail(failName, Reason.variableValue);
    else if (variables.length >= MAX_VARIABLES) run.fail(failName, "An environment can have at most 100 variables.");
    else variables.push({ key, value, enabled: true, secret: false, hasValue: value !== "" });
  }
  return variables;
}

function environmentName(workspace: string, name: unknown, fallback: string): string {
  const own = readText(name).trim() || fallback;
  return `${workspace} · ${own}`.slice(0, MAX_NAME);
}

export function readEnvironments(
  workspace: { id: string; name: string },
  resources: readonly Json[],
  workspaceId: string,
  run: ImportRun,
): void {
  const bases = resources.filter((resource) => resource._type === "environment" && resource.parentId === workspace.id);
  for (const base of bases) {
    const templates = new TemplateReader();
    const baseValues = new Map<string, string>();
    flatten(base.data, "", 0, baseValues, templates);
    const made: { name: string; values: Map<string, string> }[] = [
      { name: environmentName(workspace.name, base.name, "Base Environment"), values: baseValues },
    ];
    for (const sub of resources) {
      if (sub._type !== "environment" || sub.parentId !== base._id) continue;
      const values = new Map(baseValues);
      flatten(sub.data, "", 0, values, templates);
      made.push({ name: environmentName(workspace.name, sub.name, "Environment"), values });
    }
    for (const { name, values } of made) {
      if (isReservedName(name)) {
        run.fail(name, Reason.reserved);
        continue;
      }
      const environment: Environment = {
        id: provisionalId("env", run.uuid),
        workspaceId,
        name,
        variables: variablesOf(values, name, run),
      };
      run.environments.push(environment);
    }
    if (templates.tags) run.fail(readText(base.name) || "Base Environment", "template tags are not imported");
  }
}
