#include "store/sealing.h"

#include <algorithm>

#include "store/canonical.h"

#include "json/write.h"

namespace zembra::store {
namespace {

constexpr std::string_view kEnvelope = "$sealed";
constexpr std::string_view kEnvelopeOpening = "{\"$sealed\":";
constexpr std::string_view kAuthFields[] = {"token", "password", "value", "secretOriginal"};
// An authorisation with several secrets keeps each in a record of its own,
// holding the value and its edit state as a secret variable does.
constexpr std::string_view kAuthSecretRecords[] = {"clientSecret", "userPassword", "accessToken",
                                                   "refreshToken", "secretKey",    "sessionToken"};
constexpr std::string_view kSecretRecordFields[] = {"value", "secretOriginal"};
constexpr std::string_view kVariableFields[] = {"value", "secretOriginal"};
constexpr std::string_view kClientCertificateFields[] = {"key", "pkcs12", "passphrase"};

std::string associatedData(std::string_view kind, std::string_view id) {
  std::string data(kind);
  data += '/';
  data += id;
  return data;
}

void authSlots(json::Value* auth, std::vector<SecretSlot>& slots) {
  if (!auth || !auth->isObject()) return;
  for (std::string_view field : kAuthFields) slots.push_back({auth, field});
  for (std::string_view name : kAuthSecretRecords) {
    json::Value* record = auth->find(name);
    if (!record || !record->isObject()) continue;
    for (std::string_view field : kSecretRecordFields) slots.push_back({record, field});
  }
}

void variableSlots(json::Value* variables, std::vector<SecretSlot>& slots) {
  if (!variables || !variables->isArray()) return;
  for (json::Value& variable : variables->asArray()) {
    const json::Value* secret = variable.find("secret");
    if (!secret || !secret->isBool() || !secret->asBool()) continue;
    for (std::string_view field : kVariableFields) slots.push_back({&variable, field});
  }
}

json::Value* objectMember(json::Value& document, std::string_view name) {
  json::Value* member = document.find(name);
  return member && member->isObject() ? member : nullptr;
}

// The transport settings: the proxy's password, and what opens each client
// certificate (its key's contents, the PKCS#12 bundle, the passphrase).
void settingsSlots(json::Value& document, std::vector<SecretSlot>& slots) {
  if (json::Value* proxy = objectMember(document, "proxy")) slots.push_back({proxy, "password"});
  json::Value* certificates = document.find("clientCertificates");
  if (!certificates || !certificates->isArray()) return;
  for (json::Value& certificate : certificates->asArray())
    if (certificate.isObject())
      for (std::string_view field : kClientCertificateFields) slots.push_back({&certificate, field});
}

// A request's own settings may name a client certificate with a passphrase.
void requestSettingsSlots(json::Value* draft, std::vector<SecretSlot>& slots) {
  if (!draft) return;
  if (json::Value* settings = objectMember(*draft, "settings"))
    if (json::Value* certificate = objectMember(*settings, "clientCertificate"))
      slots.push_back({certificate, "passphrase"});
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::vector<SecretSlot> secretSlots(std::string_view kind, json::Value& document) {
  std::vector<SecretSlot> slots;
  if (kind == "requests" || kind == "folders") {
    authSlots(objectMember(document, "auth"), slots);
    requestSettingsSlots(&document, slots);
  } else if (kind == "tabs" || kind == "history") {
    if (json::Value* holder = objectMember(document, kind == "tabs" ? "draft" : "snapshot")) {
      authSlots(objectMember(*holder, "auth"), slots);
      requestSettingsSlots(holder, slots);
    }
  } else if (kind == "collections" || kind == "environments" || kind == "globals") {
    variableSlots(document.find("variables"), slots);
    if (kind == "collections") authSlots(objectMember(document, "auth"), slots);
  } else if (kind == "settings") {
    settingsSlots(document, slots);
  } else if (kind == kCookiesKind) {
    slots.push_back({&document, "value"});
  }
  return slots;
}

// ^\s*\{\{\s*[A-Za-z_][A-Za-z0-9_.-]{0,127}\s*\}\}\s*$ with \s the five ASCII
// spaces. Matched by hand: a fixed, linear scan that no input can make slow.
bool isVariableReference(std::string_view text) {
  size_t i = 0;
  auto skipSpace = [&] {
    while (i < text.size() && isSpace(text[i])) ++i;
  };
  auto take = [&](std::string_view token) {
    if (text.substr(i, token.size()) != token) return false;
    i += token.size();
    return true;
  };
  skipSpace();
  if (!take("{{")) return false;
  skipSpace();
  if (i == text.size() || !(isLetter(text[i]) || text[i] == '_')) return false;
  size_t start = i++;
  while (i < text.size() &&
         (isLetter(text[i]) || isDigit(text[i]) || text[i] == '_' || text[i] == '.' || text[i] == '-'))
    ++i;
  if (i - start > 128) return false;
  skipSpace();
  if (!take("}}")) return false;
  skipSpace();
  return i == text.size();
}

Result<std::vector<std::string>> sealSecrets(vault::Vault& vault, std::string_view kind, std::string_view id,
                                             json::Value& document) {
  std::string associated = associatedData(kind, id);
  std::vector<std::string> plain;
  for (const SecretSlot& slot : secretSlots(kind, document)) {
    json::Value* member = slot.holder->find(slot.field);
    // A cookie's value is never a reference to fill, whatever it looks like.
    if (!member || !member->isString() || member->asString().empty() ||
        (kind != kCookiesKind && isVariableReference(member->asString())))
      continue;
    json::Value envelope{json::Object{}};
    envelope.set(kEnvelope, TRY(vault.Seal(member->asString(), associated)));
    plain.push_back(std::move(member->asString()));
    *member = std::move(envelope);
  }
  return plain;
}

bool holdsSealedValues(std::string_view data) { return data.find(kEnvelopeOpening) != std::string_view::npos; }

bool opensAsStored(std::string_view data) {
  if (holdsSealedValues(data)) return false;
  // Canonical text has no space between tokens: an object-valued member is
  // "name":{ and one inside a string would have its quotes escaped.
  constexpr std::string_view kObjectMember = "\":{";
  for (size_t at = data.find(kObjectMember); at != std::string_view::npos; at = data.find(kObjectMember, at + 1)) {
    size_t open = at == 0 ? std::string_view::npos : data.rfind('"', at - 1);
    if (open == std::string_view::npos) return false;
    std::string_view name = data.substr(open + 1, at - open - 1);
    auto among = [&](const auto& fields) { return std::ranges::find(fields, name) != std::end(fields); };
    if (among(kAuthFields) || among(kVariableFields) || among(kClientCertificateFields)) return false;
  }
  return true;
}

// `previous` is canonical text as the store writes it, so a plain string
// value stands in it quoted and escaped as the writer writes it, and every
// sealed value opens its object with the envelope's name.
bool leavesSecretBehind(std::string_view previous, const std::vector<std::string>& sealed) {
  for (const std::string& value : sealed) {
    std::string quoted;
    json::writeString(quoted, value);
    if (previous.find(quoted) != std::string_view::npos) return true;
  }
  size_t envelopes = 0;
  for (size_t at = previous.find(kEnvelopeOpening); at != std::string_view::npos;
       at = previous.find(kEnvelopeOpening, at + 1))
    ++envelopes;
  return envelopes > sealed.size();
}

Result<Opened> openSecrets(vault::Vault& vault, std::string_view kind, std::string_view id, std::string_view data,
                           DropLocked dropLocked) {
  auto document = TRY(decode(data));
  std::string associated = associatedData(kind, id);
  Opened opened;
  for (const SecretSlot& slot : secretSlots(kind, document)) {
    json::Value* member = slot.holder->find(slot.field);
    if (!member || !member->isObject()) continue;
    // An object without a string "$sealed" is a sealed value that does not open.
    const json::Value* sealed = member->find(kEnvelope);
    auto plain = vault.Open(sealed && sealed->isString() ? std::string_view(sealed->asString()) : std::string_view(),
                            associated);
    if (plain) {
      *member = std::move(plain).value();
    } else if (dropLocked == DropLocked::Yes) {
      *member = std::string();
      opened.dropped = true;
    } else {
      Error error = std::move(plain).error();
      error.message = std::string(kLocked.text) + ": " + error.message;
      error.tags.insert(error.tags.begin(), &kLocked);
      return error;
    }
  }
  opened.text = encode(document);
  return opened;
}

}  // namespace zembra::store
