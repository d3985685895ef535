// Secret members of stored documents: sealed by the vault just before a row
// is written, opened just after it is read, each bound to its row by the
// associated data "<kind>/<id>".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/value.h"
#include "vault/vault.h"

namespace zembra::store {

// Stored secrets that could not be opened; joined with the vault's error.
inline constexpr ErrorTag kLocked{"the saved secrets could not be unlocked"};

enum class DropLocked { No, Yes };

// The jar's rows, sealed as documents of their own kind: only their value.
inline constexpr std::string_view kCookiesKind = "cookies";

// One member that may hold a secret: `holder`[`field`].
struct SecretSlot {
  json::Value* holder;
  std::string_view field;
};

// The slots of a document of `kind`, in a fixed order. They point into
// `document` and stay valid while its shape does not change.
std::vector<SecretSlot> secretSlots(std::string_view kind, json::Value& document);

// A text that is one variable reference and nothing else, "{{ name }}";
// such values stay plain so they remain readable and resolvable.
bool isVariableReference(std::string_view text);

// Replaces every plain secret of `document` by {"$sealed": "v1:…"}; answers
// the plain values it sealed.
Result<std::vector<std::string>> sealSecrets(vault::Vault& vault, std::string_view kind, std::string_view id,
                                             json::Value& document);

// Whether a row stored as `previous` (canonical, sealed), once rewritten with
// the values in `sealed` sealed, leaves a secret behind in what the database
// keeps of old rows: one of those values stood there in plain text (saved
// before its Secret box was ticked), or it held a sealed value the new row
// no longer has (a secret deleted).
bool leavesSecretBehind(std::string_view previous, const std::vector<std::string>& sealed);
// Whether a stored row holds any sealed value.
bool holdsSealedValues(std::string_view data);
// Whether opening a stored row (canonical text) would give back its text as
// it is: no sealed value in it, and no member that may hold one is an object
// (opening refuses such a member as a sealed value that does not open).
bool opensAsStored(std::string_view data);

struct Opened {
  std::string text;  // canonical, secrets in plain text
  bool dropped = false;
};
// A sealed member that does not open fails with kLocked, or becomes an empty
// string under DropLocked::Yes.
Result<Opened> openSecrets(vault::Vault& vault, std::string_view kind, std::string_view id, std::string_view data,
                           DropLocked dropLocked);

}  // namespace zembra::store
