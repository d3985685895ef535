/*
 * Checks that secrets are stored as envelopes, come back as they were sent, and are neither
 * readable on disk nor lost by accident when the key is. Two plain tests cover the text rules:
 * what counts as a variable reference, and which rows need no opening. The others save a workspace
 * through the store, look at the raw rows or file bytes behind its back, then load again, often
 * after changing a row or the key ring. Saving needs a successful load first, so these tests begin
 * with openAndLoad.
 */
#include "store/sealing.h"
#include "json/parse.h"
#include "json/write.h"
#include "store_fixture.h"

namespace zembra::store {
namespace {

using SealingTest = StoreFixture;

TEST(VariableReference, OnlyASingleWholeReferenceMatches) {
  // The longest name accepted: 128 characters between the braces make a reference, and the same
  // name with one more n does not. A name may start with a letter or an underscore, but not with a
  // digit or a dot, and may hold dots, hyphens and digits further on.
  std::string longest = std::string(128, 'n');
  struct Case {
    std::string text;
    bool reference;
  } cases[] = {
      {"{{token}}", true},
      {"  {{ token }}  ", true},
      {"\t\n{{\f token.v2-x_y \r}}\n", true},
      {"{{_private}}", true},
      {"{{" + longest + "}}", true},
      // near misses are secrets like any other text
      {"{{" + longest + "n}}", false},
      {"Bearer {{token}}", false},
      {"{{token}} extra", false},
      {"{{a}}{{b}}", false},
      {"{{1st}}", false},
      {"{{.x}}", false},
      {"{{}}", false},
      {"{{to ken}}", false},
      {"{token}", false},
      {"{{token}", false},
      {"\v{{token}}", false},  // vertical tab is not one of the spaces
      {"{{tökën}}", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isVariableReference(c.text), c.reference) << c.text;
}

// Which members of which kinds end up sealed in storage.
// A row that opens as it is stored is loaded without being read again; any
// row that opening would change or refuse must not be taken for one.
TEST(OpensAsStored, OnlyRowsWithNothingToOpen) {
  // An object where a secret belongs makes the answer false, even an empty one or one without
  // $sealed, so that the full opening gets to refuse it. In the second case the token object is
  // escaped text inside a string, so nothing is there to open. The last text is not JSON at all.
  struct Case {
    const char* data;
    bool asStored;
  } cases[] = {
      {R"({"auth":{"token":"{{token}}","type":"bearer"},"id":"r1"})", true},
      {R"({"body":{"content":"{\"token\":{\"a\":1}}","mode":"json"},"id":"r1"})", true},
      {R"({"auth":{"token":{"$sealed":"v1:AAAA"},"type":"bearer"},"id":"r1"})", false},
      {R"({"auth":{"token":{"sealed":"v1:AAAA"}},"id":"r1"})", false},
      {R"({"id":"e1","variables":[{"secret":true,"value":{"x":1}}]})", false},
      {R"({"clientCertificates":[{"passphrase":{}}],"id":"transport"})", false},
      {R"({"id":"s1","proxy":{"password":{"a":1}}})", false},
      {R"(":{"id":"x"})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(opensAsStored(c.data), c.asStored) << c.data;
}

// All cases are saved in one workspace, and each stored row is then found by kind and id, so a new
// case needs an id not yet used in its kind. An empty list of paths says that the row is stored
// with the same members and values as sent.
TEST_F(SealingTest, SecretSlotsPerKind) {
  // One character over the limit for a name, so case r8 expects this text to be sealed as a secret
  // although it looks like a reference.
  std::string name129 = "{{" + std::string(129, 'n') + "}}";
  struct Case {
    const char* kind;
    std::string document;
    std::vector<std::string> sealed;  // JSON paths to the members stored as envelopes
  } cases[] = {
      {"requests", R"({"id":"r1","auth":{"type":"bearer","token":"abc"}})", {"auth.token"}},
      {"requests",
       R"({"id":"r2","auth":{"type":"basic","username":"u","password":"pw","secretOriginal":"pw"}})",
       {"auth.password", "auth.secretOriginal"}},
      {"requests", R"({"id":"r3","auth":{"type":"apikey","key":"X-Key","value":"k"}})", {"auth.value"}},
      {"requests", R"({"id":"r4","auth":{"token":"{{token}}"}})", {}},
      {"requests", R"({"id":"r5","auth":{"token":" {{ token }} "}})", {}},
      {"requests", R"({"id":"r6","auth":{"token":"Bearer {{token}}"}})", {"auth.token"}},
      {"requests", R"({"id":"r7","auth":{"token":"{{a}}{{b}}"}})", {"auth.token"}},
      {"requests", R"({"id":"r8","auth":{"token":")" + name129 + R"("}})", {"auth.token"}},
      {"requests", R"({"id":"r9","auth":{"token":"","password":null,"value":7}})", {}},
      {"requests", R"({"id":"r10","auth":"token","headers":[{"key":"Authorization","value":"Bearer x"}]})", {}},
      {"tabs",
       R"({"id":"t1","draft":{"auth":{"type":"apikey","value":"k"}},"auth":{"token":"top"}})",
       {"draft.auth.value"}},
      {"history", R"({"id":"h1","snapshot":{"auth":{"type":"basic","password":"pw"}}})", {"snapshot.auth.password"}},
      {"collections",
       R"({"id":"c1","variables":[{"key":"a","value":"v","secretOriginal":"v","secret":true},
          {"key":"b","value":"plain","secret":false},{"key":"c","value":"plain","secret":"true"},
          {"key":"d","value":"plain"},"not an object",{"key":"e","value":"{{ref}}","secret":true}]})",
       {"variables.0.value", "variables.0.secretOriginal"}},
      {"environments",
       R"({"id":"e1","variables":[{"key":"x"},{"key":"a","value":"v","secret":true}]})",
       {"variables.1.value"}},
      {"environments", R"({"id":"e2","variables":{"value":"v","secret":true}})", {}},
      {"globals",
       R"({"id":"glb_guest","variables":[{"key":"a","value":"v","secret":true},{"key":"b","value":"p"}]})",
       {"variables.0.value"}},
      // Folders and collections hold an authorisation that requests inherit.
      {"folders", R"({"id":"f1","auth":{"token":"abc"},"variables":[{"value":"v","secret":true}]})", {"auth.token"}},
      {"folders", R"({"id":"f2","name":"no auth"})", {}},
      {"collections",
       R"({"id":"c2","variables":[],"auth":{"type":"digest","username":"u","password":"pw"}})",
       {"auth.password"}},
      // Each secret of an authorisation that holds several is a record of its own.
      {"collections",
       R"({"id":"c3","auth":{"type":"oauth2","clientId":"id","clientSecret":{"value":"cs","secretOriginal":"old"},
          "accessToken":{"value":"at","hasValue":true},"refreshToken":{"value":"{{refresh}}"},
          "userPassword":{"value":""}}})",
       {"auth.clientSecret.value", "auth.clientSecret.secretOriginal", "auth.accessToken.value"}},
      {"requests",
       R"({"id":"r11","auth":{"type":"awsv4","accessKey":"AKID","secretKey":{"value":"sk"},
          "sessionToken":{"value":"st"}}})",
       {"auth.secretKey.value", "auth.sessionToken.value"}},
      {"tabs",
       R"({"id":"t2","draft":{"auth":{"type":"oauth2","refreshToken":{"value":"rt"},"accessToken":"at"}}})",
       {"draft.auth.refreshToken.value"}},
  };
  openAndLoad();
  Workspace workspace;
  // The kind must be one of kKinds: for any other name index answers kKinds.size(), which is no
  // place in the lists.
  for (const auto& c : cases) workspace.lists[index(c.kind)].push_back(c.document);
  ASSERT_TRUE(store_->Save(workspace).ok());

  // Follows a dotted path one step at a time and answers null when an array is too short. For
  // "variables.0.value" it finds the member variables, takes element 0 because the value is now an
  // array, and finds value in it. A step into an array must be a number, or stoul throws. The
  // pointer leads into the document passed in, which has to outlive it.
  auto at = [](const json::Value* value, const std::string& path) {
    size_t start = 0;
    while (value && start <= path.size()) {
      size_t dot = path.find('.', start);
      std::string step = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      if (value->isArray()) {
        size_t i = std::stoul(step);
        value = i < value->asArray().size() ? &value->asArray()[i] : nullptr;
      } else {
        value = value->find(step);
      }
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    return value;
  };
  for (const auto& c : cases) {
    auto original = json::parse(c.document).value();
    std::string id = original.find("id")->asString();
    auto stored = json::parse(storedData(c.kind, id)).value();
    // The sealed members hold an envelope and nothing else; every other member is as sent.
    json::Value expected = original;
    // The sealed text cannot be known beforehand. Its shape is checked, then the stored envelope
    // is copied into the expected document, so that the comparison after the loop tests all the
    // other members.
    for (const std::string& path : c.sealed) {
      const json::Value* envelope = at(&stored, path);
      ASSERT_TRUE(envelope && envelope->isObject()) << id << " " << path;
      ASSERT_EQ(envelope->asObject().size(), 1u) << id;
      const json::Value* text = envelope->find("$sealed");
      ASSERT_TRUE(text && text->isString() && text->asString().starts_with("v1:")) << id << " " << path;
      *const_cast<json::Value*>(at(&expected, path)) = *envelope;
    }
    EXPECT_EQ(json::write(stored), json::write(expected)) << id;
  }
  // And everything opens again to what was sent.
  Workspace loaded = reopen();
  // Kinds without a case are compared too and must come back empty. Rows are matched by their
  // place in the list, so this also checks that the order is kept.
  for (size_t k = 0; k < kKinds.size(); ++k) {
    ASSERT_EQ(loaded.lists[k].size(), workspace.lists[k].size());
    for (size_t i = 0; i < loaded.lists[k].size(); ++i) {
      // A loaded row has the text that the JSON writer gives it, not the bytes sent: some cases
      // above run over several lines. The expected side is therefore parsed and written as well.
      EXPECT_EQ(loaded.lists[k][i], json::write(json::parse(workspace.lists[k][i]).value()));
      EXPECT_EQ(loaded.lists[k][i].find("$sealed"), std::string::npos);
    }
  }
}

TEST_F(SealingTest, TheFileNeverHoldsASealedValueInTheClear) {
  openAndLoad();
  // Long, distinct texts, one for each slot filled below, so that a match in the file bytes cannot
  // come about by chance.
  const std::vector<std::string> secrets = {"token-8c1f0a77", "password-51d9e0", "apikey-3b6a2c", "variable-e0f4aa",
                                            "original-77dc12"};
  Workspace workspace;
  workspace.lists[index("requests")] = {R"({"id":"r1","auth":{"token":"token-8c1f0a77"}})"};
  workspace.lists[index("history")] = {R"({"id":"h1","snapshot":{"auth":{"password":"password-51d9e0"}}})"};
  workspace.lists[index("tabs")] = {R"({"id":"t1","draft":{"auth":{"value":"apikey-3b6a2c"}}})"};
  workspace.lists[index("environments")] = {
      R"({"id":"e1","variables":[{"value":"variable-e0f4aa","secretOriginal":"original-77dc12","secret":true}]})"};
  ASSERT_TRUE(store_->Save(workspace).ok());
  ASSERT_TRUE(store_->Close().ok());
  store_.reset();
  std::string bytes = databaseBytes();
  // A file that cannot be read gives an empty text, in which no secret would be found and the
  // search below would pass for nothing.
  ASSERT_FALSE(bytes.empty());
  for (const auto& secret : secrets) EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  Workspace loaded = reopen();
  // The value was sealed and not just dropped: it is readable again after loading.
  EXPECT_NE(loaded.lists[index("environments")][0].find("variable-e0f4aa"), std::string::npos);
}

// Each sealed value is bound to its row: moved to another row it does not open.
TEST_F(SealingTest, SealedValuesDoNotOpenInAnotherRow) {
  // The first two cases move an intact envelope to a row with another id or another kind.
  // Collections hold secret variables just as environments do, so the envelope is still looked for
  // there. The last two put an object of the wrong shape in a secret's place, which must fail with
  // the same error and not be passed on as a value.
  struct Case {
    const char* what;
    std::string sql;
  } cases[] = {
      {"copied to another id",
       "INSERT INTO items SELECT kind, 'r2', 1, data FROM items WHERE kind = 'requests' AND id = 'r1'"},
      {"copied to another kind",
       "INSERT INTO items SELECT 'collections', id, 0, data FROM items WHERE kind = 'environments' AND id = 'e1'"},
      {"an object without $sealed",
       "UPDATE items SET data = '{\"auth\":{\"token\":{\"sealed\":\"v1:AAAA\"}},\"id\":\"r1\"}' WHERE id = 'r1'"},
      {"$sealed not a string",
       "UPDATE items SET data = '{\"auth\":{\"token\":{\"$sealed\":5}},\"id\":\"r1\"}' WHERE id = 'r1'"},
  };
  for (const auto& c : cases) {
    openAndLoad();
    Workspace workspace;
    workspace.lists[index("requests")] = {R"({"auth":{"token":"abc"},"id":"r1"})"};
    workspace.lists[index("environments")] = {R"({"id":"e1","variables":[{"secret":true,"value":"v"}]})"};
    ASSERT_TRUE(store_->Save(workspace).ok());
    // Loading the untouched rows first shows that they open, so the failure below comes from the
    // SQL.
    ASSERT_TRUE(store_->Load(DropLocked::No).ok());
    execute(c.sql);
    auto loaded = store_->Load(DropLocked::No);
    ASSERT_FALSE(loaded.ok()) << c.what;
    EXPECT_EQ(loaded.error().message, "the saved secrets could not be unlocked: a saved secret could not be decrypted")
        << c.what;
    // The error answers to both kinds: the store's, which says that secrets are locked, and the
    // vault's, which says why.
    EXPECT_TRUE(loaded.error().is(kLocked));
    EXPECT_TRUE(loaded.error().is(vault::kUndecryptable));
    // The next case opens the same database, and its first load would fail on the changed row if
    // that were still there.
    execute("DELETE FROM items");
  }
}

TEST_F(SealingTest, ALostKeyLocksTheSecretsUnlessTheyAreDropped) {
  openAndLoad();
  Workspace workspace;
  workspace.lists[index("requests")] = {
      R"({"auth":{"token":"abc","type":"bearer"},"id":"r1","name":"With secret","url":"https://x.test"})",
      R"({"auth":{"token":"{{t}}","type":"bearer"},"id":"r2","name":"With reference"})"};
  workspace.lists[index("environments")] = {
      R"({"id":"e1","name":"Prod","variables":[{"key":"k","secret":true,"value":"v"},{"key":"p","value":"plain"}]})"};
  workspace.lists[index("folders")] = {R"({"id":"f1"})"};
  ASSERT_TRUE(store_->Save(workspace).ok());
  ASSERT_TRUE(ring_->Delete(vault::kKeyItem).ok());

  // A new process: the key is gone from the ring.
  store_->Close().ok();
  store_.reset();
  // A new vault has nothing but the ring to get the key from. The store is opened by hand because
  // openAndLoad expects the load to succeed.
  vault_ = std::make_unique<vault::Vault>(ring_);
  store_ = std::move(Store::Open(dir_.string(), *vault_)).value();
  auto locked = store_->Load(DropLocked::No);
  ASSERT_FALSE(locked.ok());
  EXPECT_EQ(locked.error().message, "the saved secrets could not be unlocked: not in the keychain");
  EXPECT_TRUE(locked.error().is(kLocked));
  EXPECT_TRUE(locked.error().is(vault::kNotFound));
  // A failed load leaves the store unloaded: a save cannot erase what the interface never saw.
  EXPECT_EQ(store_->Save(Workspace{}).error().message, "the workspace is not loaded");

  // The same store can be loaded again after the failure, this time giving up what it cannot open.
  auto dropped = store_->Load(DropLocked::Yes);
  ASSERT_TRUE(dropped.ok()) << dropped.error().message;
  // The sealed token comes back as an empty string, while "{{t}}" is kept, since a reference is
  // stored as it is and needs no key.
  EXPECT_EQ(dropped->lists[index("requests")],
            (std::vector<std::string>{
                R"({"auth":{"token":"","type":"bearer"},"id":"r1","name":"With secret","url":"https://x.test"})",
                R"({"auth":{"token":"{{t}}","type":"bearer"},"id":"r2","name":"With reference"})"}));
  EXPECT_EQ(
      dropped->lists[index("environments")],
      (std::vector<std::string>{
          R"({"id":"e1","name":"Prod","variables":[{"key":"k","secret":true,"value":""},{"key":"p","value":"plain"}]})"}));
  EXPECT_FALSE(fs::exists(dir_ / "development.secrets-key"));  // opening never makes a key

  // The rows whose secrets were dropped are rewritten even though they come back unchanged.
  Workspace again = std::move(dropped).value();
  again.meta.clear();
  // Two of the four rows change: r1 and e1, which held envelopes. r2 and f1 had nothing sealed and
  // are left alone.
  EXPECT_EQ(saveCountingChanges(again), 2);
  // Loading without dropping works now: empty strings are not sealed, so no envelope is left that
  // needs the lost key.
  Workspace reloaded = reopen(DropLocked::No);
  EXPECT_EQ(reloaded.lists[index("requests")], again.lists[index("requests")]);
}

TEST_F(SealingTest, ASealingFailureRollsTheSaveBack) {
  openAndLoad();
  // A folder without secrets needs no sealing, so this save succeeds before the key item is
  // spoilt.
  Workspace first;
  first.lists[index("folders")] = {R"({"id":"f1"})"};
  ASSERT_TRUE(store_->Save(first).ok());
  // The key item exists but cannot be decoded: sealing fails, the key is kept.
  ASSERT_TRUE(ring_->Set(vault::kKeyItem, "not base64").ok());
  // Replaces f1 with f2, which would succeed alone, and adds a request that needs sealing. Equal
  // rows afterwards show that the folder change was undone along with it.
  Workspace workspace;
  workspace.lists[index("folders")] = {R"({"id":"f2"})"};
  workspace.lists[index("requests")] = {R"({"auth":{"token":"abc"},"id":"r1"})"};
  StoredRows before = rows();
  auto saved = store_->Save(workspace);
  ASSERT_FALSE(saved.ok());
  // Locked is what a load reports when saved secrets do not open; a save that cannot seal is a
  // different error.
  EXPECT_FALSE(saved.error().is(kLocked));
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(ring_->Get(vault::kKeyItem).value(), "not base64");
}

// Every file of the data folder, as one text: what a thief of the disk reads.
std::string everyFile(const fs::path& dir) {
  std::string all;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) all += readFile(entry.path());
  return all;
}

// A value saved before its Secret box was ticked (the interface saves the
// value cell first), and a secret deleted: afterwards not one byte of them is
// left in any file, while the store is open (as a crash leaves the files) and
// after a restart.
TEST_F(SealingTest, NoSecretIsLeftReadableInAnyFile) {
  // The files are searched, not the rows, because SQLite can leave old content in free pages and
  // in earlier log frames after a row has been changed or deleted.
  openAndLoad();
  const std::string plain = "hunter2-typed-before-the-box";
  auto environment = [&](bool secret, const std::string& more = "") {
    return R"({"id":"env1","name":"E","variables":[{"key":"k","secret":)" + std::string(secret ? "true" : "false") +
           R"(,"value":")" + plain + R"("})" + more + "]}";
  };
  Workspace workspace;
  // The lists are addressed by number here: 3 is environments, as the storedData call further down
  // relies on, and 2 is requests. Both follow the order of kKinds.
  workspace.lists[3] = {environment(false)};
  ASSERT_TRUE(store_->Save(workspace).ok());
  execute("PRAGMA wal_checkpoint");  // as SQLite does now and then: the plain row reaches the database file
  ASSERT_TRUE(store_->Save(workspace).ok());
  // The value must be in the files at this point, or not finding it later would prove nothing.
  ASSERT_NE(everyFile(dir_).find(plain), std::string::npos);

  workspace.lists[3] = {environment(true)};
  ASSERT_TRUE(store_->Save(workspace).ok());
  // Each round changes the meta and the request's name, so that each save has something to write
  // while the environment stays the same.
  for (int i = 0; i < 30; ++i) {
    workspace.meta = R"({"save":)" + std::to_string(i) + "}";
    workspace.lists[2] = {R"({"id":"r1","name":"edit )" + std::to_string(i) + R"("})"};
    ASSERT_TRUE(store_->Save(workspace).ok());
  }
  EXPECT_EQ(everyFile(dir_).find(plain), std::string::npos) << "while open";
  reopen();
  EXPECT_EQ(everyFile(dir_).find(plain), std::string::npos) << "after a restart";

  // A second secret, sealed from its first save, then deleted with its
  // environment: its sealed text goes from every file too.
  workspace.lists[3] = {environment(true), R"({"id":"env2","variables":[{"key":"x","secret":true,"value":"s2"}]})"};
  ASSERT_TRUE(store_->Save(workspace).ok());
  std::string data = storedData("environments", "env2");
  // The value "s2" is too short to search for, so the first 40 characters of its envelope text,
  // from "v1:" on, stand for it. They are read now because the row is gone after the next save.
  std::string sealed = data.substr(data.find("v1:"), 40);
  // A save takes the workspace as a whole: leaving env2 out of the list deletes its row.
  workspace.lists[3] = {environment(true)};
  ASSERT_TRUE(store_->Save(workspace).ok());
  for (int i = 0; i < 30; ++i) {
    workspace.meta = R"({"again":)" + std::to_string(i) + "}";
    ASSERT_TRUE(store_->Save(workspace).ok());
  }
  EXPECT_EQ(everyFile(dir_).find(sealed), std::string::npos) << "while open";
  reopen();
  EXPECT_EQ(everyFile(dir_).find(sealed), std::string::npos) << "after a restart";
}

}  // namespace
}  // namespace zembra::store
