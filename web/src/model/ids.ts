// Id forms of every document the interface makes. Random parts come from the
// page's cryptographically strong UUIDs; tabs are numbered per start.

export type UuidSource = () => string;

export const randomUuid: UuidSource = () => crypto.randomUUID();

/** For documents created in the workbench: "tmp_" + kind + 8 hexadecimal digits. */
export function provisionalId(kind: string, uuid: UuidSource = randomUuid): string {
  return `tmp_${kind}_${uuid().slice(0, 8)}`;
}

/** For copies: kind + 14 hexadecimal digits. */
export function newId(kind: string, uuid: UuidSource = randomUuid): string {
  return `${kind}_${uuid().replace(/-/g, "").slice(0, 14)}`;
}

/** The id a draft gets the first time it is saved. */
export function savedRequestId(uuid: UuidSource = randomUuid): string {
  return `req_${uuid().slice(0, 8)}`;
}

export function historyId(uuid: UuidSource = randomUuid): string {
  return `his_${uuid()}`;
}

/** Tab ids "tab_1", "tab_2", … counted from 1 for each counter made (one per start). */
export function createTabIds(): () => string {
  let count = 0;
  return () => {
    count += 1;
    return `tab_${count}`;
  };
}
