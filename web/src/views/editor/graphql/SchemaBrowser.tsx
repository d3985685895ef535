// The schema browser: the types of the kept schema, searchable; one type at a
// time shows its fields with their arguments and types.
import { useMemo, useState } from "react";
import { Input } from "../../../ui/input";
import { filterOutline, type OutlineField, type OutlineType } from "./schemaOutline";

/** The named type inside a field's type: [User!]! names User. */
function namedTypeOf(type: string): string {
  return type.replace(/[[\]!]/g, "");
}

function FieldLine({ field, onOpen }: { field: OutlineField; onOpen: (type: string) => void }) {
  const args = field.args.length > 0 ? `(${field.args.map((arg) => `${arg.name}: ${arg.type}`).join(", ")})` : "";
  return (
    <li
      data-slot="schema-field"
      title={field.description || undefined}
      className={field.deprecated ? "opacity-60" : ""}
    >
      <span className="font-medium">{field.name}</span>
      <span className="text-slate-500">{args}</span>:{" "}
      <button
        type="button"
        title={`Open ${namedTypeOf(field.type)}`}
        onClick={() => onOpen(namedTypeOf(field.type))}
        className="text-blue-700 hover:underline dark:text-blue-300"
      >
        {field.type}
      </button>
      {field.deprecated ? <span className="ml-1 text-xs text-amber-700">deprecated</span> : null}
    </li>
  );
}

function TypeDetail({ type, onOpen }: { type: OutlineType; onOpen: (type: string) => void }) {
  return (
    <div data-slot="schema-type-detail" className="border-t border-slate-200 px-2 py-1.5 dark:border-slate-800">
      {type.description ? <p className="mb-1 text-xs text-slate-500">{type.description}</p> : null}
      <ul className="flex flex-col gap-0.5 font-mono text-xs">
        {type.fields.map((field) => (
          <FieldLine key={field.name} field={field} onOpen={onOpen} />
        ))}
        {type.members.map((member) => (
          <li key={member}>{member}</li>
        ))}
      </ul>
    </div>
  );
}

export function SchemaBrowser({ types }: { types: readonly OutlineType[] }) {
  const [search, setSearch] = useState("");
  const [open, setOpen] = useState<string | null>(types[0]?.name ?? null);
  const shown = useMemo(() => filterOutline(types, search), [types, search]);
  // A field's type opens in the list, with the search cleared so that it is there.
  const openType = (name: string) => {
    setSearch("");
    setOpen(name);
  };
  return (
    <section aria-label="Schema" data-slot="schema-browser" className="flex flex-col gap-2">
      <Input
        aria-label="Search the schema"
        placeholder="Search types and fields"
        value={search}
        onChange={(event) => setSearch(event.target.value)}
      />
      <ul className="max-h-96 overflow-auto rounded-md border border-slate-200 text-sm dark:border-slate-800">
        {shown.map((type) => (
          <li key={type.name}>
            <button
              type="button"
              aria-expanded={open === type.name}
              onClick={() => setOpen(open === type.name ? null : type.name)}
              className="flex w-full items-baseline gap-2 px-2 py-1 text-left hover:bg-slate-100 dark:hover:bg-slate-800"
            >
              <span className="font-mono">{type.name}</span>
              <span className="text-xs text-slate-500">{type.root ?? type.kind}</span>
            </button>
            {open === type.name ? <TypeDetail type={type} onOpen={openType} /> : null}
          </li>
        ))}
        {shown.length === 0 ? <li className="px-2 py-1 text-slate-500">No type matches.</li> : null}
      </ul>
    </section>
  );
}
