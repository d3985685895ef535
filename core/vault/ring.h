// The key ring: a few named text items kept outside the database. The vault
// keeps its AES key here ("secrets-key"), the account client its session
// ("session"). Two kinds exist: files in a development data folder, and the
// desktop's Secret Service (the system keychain).
#pragma once

#include <memory>
#include <string>

#include "base/result.h"

namespace zembra::vault {

// A ring item that does not exist; callers test for it with Error::is, also
// through wrapping.
inline constexpr ErrorTag kNotFound{"not in the keychain"};

// Named text items. Implementations hold no lock of their own: each item has
// a single writer (the vault for "secrets-key", the account client, which
// serialises itself, for "session").
class Ring {
 public:
  virtual ~Ring() = default;

  // The item's text exactly; kNotFound when there is no such item.
  virtual Result<std::string> Get(const std::string& name) = 0;
  // Creates the item or replaces its text.
  virtual Status Set(const std::string& name, const std::string& text) = 0;
  // Removes the item; removing a missing item succeeds.
  virtual Status Delete(const std::string& name) = 0;
};

// Items as the files "<dir>/development.<name>", created rw-------. The folder
// itself is not created here: it is the data folder the row store creates.
std::shared_ptr<Ring> folderRing(std::string dir);

// Items as Secret Service passwords with the attributes service=<service> and
// account=<name>, in the default collection.
std::shared_ptr<Ring> keychainRing(std::string service);

}  // namespace zembra::vault
