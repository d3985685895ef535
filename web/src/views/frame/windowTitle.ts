export function windowTitle(activeTabName: string | null): string {
  return activeTabName === null ? "Zembra" : `${activeTabName} · Zembra`;
}
