export type SettingsSection = "appearance" | "network" | "shortcuts" | "scripts" | "account";

export const SETTINGS_SECTIONS: ReadonlyArray<{ id: SettingsSection; label: string }> = [
  { id: "appearance", label: "Appearance" },
  { id: "network", label: "Network" },
  { id: "shortcuts", label: "Keyboard shortcuts" },
  { id: "scripts", label: "Scripts" },
  { id: "account", label: "Account" },
];

export function sectionLabel(section: SettingsSection): string {
  return SETTINGS_SECTIONS.find((entry) => entry.id === section)?.label ?? "";
}
