// Made by scripts/build-script-runtime.mjs: each library's bundled source, by name.
declare module "virtual:script-libraries" {
  const sources: Record<string, string>;
  export default sources;
}
