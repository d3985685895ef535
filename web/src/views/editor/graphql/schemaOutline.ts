// What the schema browser lists: every named type of the schema (the root
// types first), with its fields, their arguments and types as SDL writes them.
import {
  type GraphQLField,
  type GraphQLInputField,
  type GraphQLNamedType,
  type GraphQLSchema,
  isEnumType,
  isInputObjectType,
  isInterfaceType,
  isObjectType,
  isUnionType,
} from "graphql";

export interface OutlineArgument {
  name: string;
  type: string;
}

export interface OutlineField {
  name: string;
  type: string;
  args: OutlineArgument[];
  description: string;
  deprecated: boolean;
}

export type OutlineKind = "object" | "interface" | "input" | "enum" | "union" | "scalar";

export interface OutlineType {
  name: string;
  kind: OutlineKind;
  /** "query", "mutation" or "subscription" for the root types. */
  root: string | null;
  description: string;
  fields: OutlineField[];
  /** An enum's values or a union's members. */
  members: string[];
}

function kindOf(type: GraphQLNamedType): OutlineKind {
  if (isObjectType(type)) return "object";
  if (isInterfaceType(type)) return "interface";
  if (isInputObjectType(type)) return "input";
  if (isEnumType(type)) return "enum";
  if (isUnionType(type)) return "union";
  return "scalar";
}

function fieldOf(field: GraphQLField<unknown, unknown> | GraphQLInputField): OutlineField {
  const args = "args" in field ? field.args.map((arg) => ({ name: arg.name, type: String(arg.type) })) : [];
  return {
    name: field.name,
    type: String(field.type),
    args,
    description: field.description ?? "",
    deprecated: field.deprecationReason !== null && field.deprecationReason !== undefined,
  };
}

function outlineOf(type: GraphQLNamedType, root: string | null): OutlineType {
  const fields =
    isObjectType(type) || isInterfaceType(type) || isInputObjectType(type)
      ? Object.values(type.getFields()).map(fieldOf)
      : [];
  const members = isEnumType(type)
    ? type.getValues().map((value) => value.name)
    : isUnionType(type)
      ? type.getTypes().map((member) => member.name)
      : [];
  return { name: type.name, kind: kindOf(type), root, description: type.description ?? "", fields, members };
}

const isListed = (type: GraphQLNamedType) => !type.name.startsWith("__");

/** The number of types the outline lists. */
export function namedTypeCount(schema: GraphQLSchema): number {
  return Object.values(schema.getTypeMap()).filter(isListed).length;
}

export function schemaOutline(schema: GraphQLSchema): OutlineType[] {
  const roots: [string, GraphQLNamedType | null | undefined][] = [
    ["query", schema.getQueryType()],
    ["mutation", schema.getMutationType()],
    ["subscription", schema.getSubscriptionType()],
  ];
  const rootOf = new Map<string, string>();
  for (const [root, type] of roots) if (type) rootOf.set(type.name, root);
  const types = Object.values(schema.getTypeMap()).filter(isListed);
  const order = (type: GraphQLNamedType) => {
    const root = rootOf.get(type.name);
    return root === undefined ? roots.length : roots.findIndex(([name]) => name === root);
  };
  return types
    .sort((a, b) => order(a) - order(b) || a.name.localeCompare(b.name))
    .map((type) => outlineOf(type, rootOf.get(type.name) ?? null));
}

/** Types whose name, or the name of one of their fields, holds the text (any case). */
export function filterOutline(types: readonly OutlineType[], text: string): OutlineType[] {
  const wanted = text.trim().toLowerCase();
  if (wanted === "") return [...types];
  return types.filter(
    (type) =>
      type.name.toLowerCase().includes(wanted) ||
      type.fields.some((field) => field.name.toLowerCase().includes(wanted)),
  );
}
