// Insomnia's template language against ours: `{{ _.name }}` (and the older
// `{{ name }}`) is a reference we read as `{{name}}`; template tags such as
// `{% uuid %}` and filters such as `{{ _.x | upper }}` have no equivalent,
// are left as written, and reported.

const REFERENCE = /\{\{\s*(?:_\.)?([A-Za-z_][A-Za-z0-9_.-]{0,127})\s*\}\}/g;
const UNREADABLE = /\{%|\{\{(?![^{}]*\}\})|\{\{[^{}]*\|[^{}]*\}\}/;

export interface Rewritten {
  text: string;
  /** The text holds a tag or an expression that was not rewritten. */
  tags: boolean;
}

export function rewriteTemplates(text: string): Rewritten {
  const rewritten = text.replace(REFERENCE, (_whole, name: string) => `{{${name}}}`);
  return { text: rewritten, tags: UNREADABLE.test(rewritten) };
}

/** Rewrites texts and remembers whether any of them held something that has no equivalent. */
export class TemplateReader {
  tags = false;

  read(text: string): string {
    const rewritten = rewriteTemplates(text);
    this.tags ||= rewritten.tags;
    return rewritten.text;
  }
}
