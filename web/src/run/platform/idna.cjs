// Stands in for tr46 in the runner's URL parser. The full mapping table of
// internationalised host names is a quarter of a megabyte, which the runner
// would load before every run; compatibility normalisation and lower case
// map the host names people use the same way, and ASCII hosts are untouched.
const punycode = require("punycode/");

const SEPARATORS = /[\u002E\u3002\uFF0E\uFF61]/;

function toASCII(domain) {
  const labels = domain.normalize("NFKC").toLowerCase().split(SEPARATORS);
  const out = [];
  for (const label of labels) {
    // biome-ignore lint/suspicious/noControlCharactersInRegex: ASCII is the range tested
    if (/^[\u0000-\u007F]*$/.test(label)) out.push(label);
    else {
      try {
        out.push(`xn--${punycode.encode(label)}`);
      } catch {
        return null;
      }
    }
  }
  return out.join(".");
}

function toUnicode(domain) {
  return { domain, error: false };
}

module.exports = { toASCII, toUnicode };
