// The shape of the bridge call that the workbench's effects depend on, so a
// test can hand in its own.
import type { callNative } from "../native";

export type NativeCall = typeof callNative;
