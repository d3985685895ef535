#include <libsecret/secret.h>

#include <memory>

#include "vault/ring.h"

namespace zembra::vault {
namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorHandle = std::unique_ptr<GError, ErrorFree>;

struct PasswordFree {
  void operator()(gchar* password) const { secret_password_free(password); }
};
using PasswordHandle = std::unique_ptr<gchar, PasswordFree>;

// Items are told apart by their attributes only, so items written under an
// older schema name still match.
const SecretSchema* itemSchema() {
  static const SecretSchema schema = {"app.zembra.Item",
                                      SECRET_SCHEMA_DONT_MATCH_NAME,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// Many desktops run no Secret Service at all; the user can only act on that
// when the text says what is missing and what to start.
bool serviceMissing(const GError* error) {
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
      case G_DBUS_ERROR_SPAWN_NO_MEMORY:
        return true;
      default:
        return false;
    }
  }
  // No session bus to reach a service through.
  return error->domain == G_IO_ERROR || error->domain == G_SPAWN_ERROR;
}

Error keyringError(const GError* error) {
  if (serviceMissing(error))
    return plainError("no Secret Service is running on this desktop (" + std::string(error->message) +
                      "); start a keyring such as GNOME Keyring or KWallet and try again");
  return plainError(error->message);
}

// Items as Secret Service passwords; the service speaks for the system
// keychain on Linux desktops.
class KeychainRing final : public Ring {
 public:
  explicit KeychainRing(std::string service) : service_(std::move(service)) {}

  Result<std::string> Get(const std::string& name) override {
    GError* raw = nullptr;
    PasswordHandle password(secret_password_lookup_sync(itemSchema(), nullptr, &raw, "service", service_.c_str(),
                                                        "account", name.c_str(), nullptr));
    ErrorHandle error(raw);
    if (error) return wrapError("read the keychain", keyringError(error.get()));
    if (!password) return taggedError(kNotFound);
    return std::string(password.get());
  }

  Status Set(const std::string& name, const std::string& text) override {
    GError* raw = nullptr;
    std::string label = service_ + " " + name;
    gboolean stored =
        secret_password_store_sync(itemSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), nullptr, &raw,
                                   "service", service_.c_str(), "account", name.c_str(), nullptr);
    ErrorHandle error(raw);
    if (error) return keyringError(error.get());
    if (!stored) return plainError("the keychain did not store the item");
    return {};
  }

  Status Delete(const std::string& name) override {
    GError* raw = nullptr;
    // False without an error means there was nothing to remove.
    secret_password_clear_sync(itemSchema(), nullptr, &raw, "service", service_.c_str(), "account", name.c_str(),
                               nullptr);
    ErrorHandle error(raw);
    if (error) return keyringError(error.get());
    return {};
  }

 private:
  std::string service_;
};

}  // namespace

std::shared_ptr<Ring> keychainRing(std::string service) { return std::make_shared<KeychainRing>(std::move(service)); }

}  // namespace zembra::vault
