import { makeCallNative } from "./callNative";
import { pageTransport } from "./transports";

export { NativeError, CANCELLED_MESSAGE } from "./errors";
export type { NativeMethods } from "./methods";

export const callNative = makeCallNative(pageTransport);
