// The URL Standard's parser, as the browser's own URL and URLSearchParams.
declare module "whatwg-url" {
  export const URL: typeof globalThis.URL;
  export const URLSearchParams: typeof globalThis.URLSearchParams;
}
