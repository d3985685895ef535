import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../ui/select";

export const METHODS = ["GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS"] as const;

export function MethodSelect({ method, onChange }: { method: string; onChange: (method: string) => void }) {
  // A method outside the list (from an import) still shows as it is.
  const known = (METHODS as readonly string[]).includes(method);
  return (
    <Select value={method} onValueChange={onChange}>
      <SelectTrigger aria-label="Method" className="w-[5.75rem] shrink-0 font-mono text-xs font-semibold">
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {!known && (
          <SelectItem value={method} className="font-mono text-xs">
            {method}
          </SelectItem>
        )}
        {METHODS.map((item) => (
          <SelectItem key={item} value={item} className="font-mono text-xs">
            {item}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}
