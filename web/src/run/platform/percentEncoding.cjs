// Stands in for the byte-encoding library of the runner's URL parser. A URL
// parsed on its own is always encoded as UTF-8, so the other encodings that
// library carries (half a megabyte of tables with them) are never used.
const { encodeUtf8 } = require("../../script/platform/text.ts");

const HEX = "0123456789ABCDEF";

// Bytes outside printable ASCII, and the characters of the set, are percent-encoded.
function percentEncodeAfterEncoding(_encoding, input, percentEncodeSet, spaceAsPlus = false) {
  let out = "";
  for (const byte of encodeUtf8(input)) {
    const char = String.fromCharCode(byte);
    if (spaceAsPlus && byte === 0x20) out += "+";
    else if (byte < 0x20 || byte > 0x7e || percentEncodeSet.includes(char))
      out += `%${HEX[byte >> 4]}${HEX[byte & 15]}`;
    else out += char;
  }
  return out;
}

module.exports = { percentEncodeAfterEncoding };
