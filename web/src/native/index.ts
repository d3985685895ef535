import { makeCallNative } from "./callNative";
import { pageTransport } from "./transports";

export { NativeError, CANCELLED_MESSAGE } from "./callNative";
export type { NativeMethods } from "./methods";

export const callNative = makeCallNative(pageTransport);
