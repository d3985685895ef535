// A single choice among a few named options, drawn as a toggle group.
import { ToggleGroup, ToggleGroupItem } from "./toggle-group";

export interface ChoiceProps<T extends string> {
  label: string;
  value: T;
  options: ReadonlyArray<{ id: T; label: string }>;
  onChoose: (value: T) => void;
  className?: string;
}

export function Choice<T extends string>({ label, value, options, onChoose, className }: ChoiceProps<T>) {
  return (
    <ToggleGroup
      type="single"
      aria-label={label}
      className={className}
      value={value}
      onValueChange={(next) => {
        // Choosing the current option again leaves it chosen.
        const option = options.find((entry) => entry.id === next);
        if (option) onChoose(option.id);
      }}
    >
      {options.map(({ id, label: text }) => (
        <ToggleGroupItem key={id} value={id}>
          {text}
        </ToggleGroupItem>
      ))}
    </ToggleGroup>
  );
}
