/*
 * Turns calls from the interface into work for the account client, request engine, script engine
 * and store, and turns the results back into JSON values or coded errors. A workspace comes from a
 * background preload or a fresh read, and the open store then serves history, saves and cookies.
 * The cookie jar lives in the request engine; its version number, compared with storedCookies_,
 * tells whether the store is behind. The preload's future has a mutex of its own, and waiting for
 * it happens before mu_ is taken. Save and LoadHistory need a Load that opened the store first.
 */
#include "app/app.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/base64.h"
#include "base/text.h"
#include "json/parse.h"
#include "json/write.h"
#include "oauth/flows.h"
#include "send/upload.h"

namespace zembra {
namespace {

Error notLoaded() { return plainError("the workspace is not loaded"); }

// Keeps the locked case apart from other storage failures, so that a caller can tell from the code
// when a Load with dropLocked is worth offering.
Error storeError(const Error& error) {
  return codedError(error.is(store::kLocked) ? "locked" : "storage", error.message);
}

Result<json::Value> userValue(Result<account::User> user) { return account::toJson(TRY(std::move(user))); }

// Having no user is an answer, not an error: it goes out as JSON null, while a failed lookup
// returns its error.
Result<json::Value> userOrNothing(Result<std::optional<account::User>> user) {
  auto found = TRY(std::move(user));
  return found ? account::toJson(*found) : json::Value(nullptr);
}

// Cuts at the last slash of either kind, so "a\b/c.txt" gives "c.txt". A name without one is kept
// whole, and a name ending in one gives an empty string.
std::string lastPathElement(const std::string& name) {
  auto slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Creates the file or empties an existing one, then writes in a loop because write may take fewer
// bytes than asked. A failure midway leaves the partial file in place.
Status writeFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return plainError("open " + path + ": " + std::strerror(errno));
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      // A signal interrupted the call before any byte went out, so the same range is tried again.
      if (errno == EINTR) continue;
      // Copied before close, which may set errno itself and hide the reason for the failed write.
      std::string reason = std::strerror(errno);
      ::close(fd);
      return plainError("write " + path + ": " + reason);
    }
    written += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so success is not claimed before it.
  if (::close(fd) != 0) return plainError("close " + path + ": " + std::strerror(errno));
  return {};
}

// Passes an error through untouched and otherwise lets the type of the result pick the
// oauth::toJson overload, so one helper serves the token and device calls.
template <typename Value>
Result<json::Value> valueOf(Result<Value> result) {
  if (!result) return std::move(result).error();
  return oauth::toJson(*result);
}

// Reads the workspace with its history left apart. A failed read may be coded "locked" or
// "storage"; a failed conversion to JSON is "storage" alone.
Result<json::Value> recordOf(store::Store& store, bool dropLocked) {
  auto workspace =
      store.Load(dropLocked ? store::DropLocked::Yes : store::DropLocked::No, store::Store::History::Apart);
  if (!workspace) return storeError(workspace.error());
  auto record = store::workspaceToJson(std::move(workspace).value());
  if (!record) return codedError("storage", record.error().message);
  return record;
}

// A cookie's row key: nothing in a domain, a path or a name holds a line break.
std::string cookieKey(const send::Cookie& cookie) { return cookie.domain + "\n" + cookie.path + "\n" + cookie.name; }

// A member that is absent or null leaves its field empty, so {} gives an empty filter. `what`
// names the record in the error text.
Result<send::CookieFilter> cookieFilterOf(const json::Value& value, std::string_view what) {
  if (!value.isObject()) return plainError(std::string(what) + " must be an object");
  send::CookieFilter filter;
  for (auto [key, field] :
       {std::pair{"domain", &filter.domain}, std::pair{"path", &filter.path}, std::pair{"name", &filter.name}}) {
    const json::Value* member = value.find(key);
    if (!member || member->isNull()) continue;
    if (!member->isString()) return plainError(std::string(what) + "'s " + key + " must be text");
    *field = member->asString();
  }
  return filter;
}

Result<std::unique_ptr<store::Store>> openStore(const std::string& dataDir, vault::Vault& vault) {
  auto opened = store::Store::Open(dataDir, vault);
  if (!opened) return codedError("storage", opened.error().message);
  return opened;
}

}  // namespace

// scripts_ is built from the member client_, not the parameter, which has been moved from by then.
// This relies on client_ being declared before scripts_ in the class.
App::App(Locations locations, Addresses addresses, Platform platform, std::unique_ptr<account::Client> account,
         std::unique_ptr<send::Client> client, std::unique_ptr<vault::Vault> vault, script::EngineOptions scriptOptions)
    : locations_(std::move(locations)),
      addresses_(std::move(addresses)),
      platform_(std::move(platform)),
      account_(std::move(account)),
      client_(std::move(client)),
      scripts_(std::make_unique<script::ScriptEngine>(*client_, std::move(scriptOptions))),
      vault_(std::move(vault)) {}

Result<json::Value> App::RunScript(CancelToken& context, const json::Value& job) {
  return script::toJson(TRY(scripts_->run(context, TRY(script::jobFromJson(job)))));
}

Status App::PrepareScripts() { return scripts_->prepare(); }

Result<std::optional<json::Value>> App::Send(CancelToken& context, const bridge::Events& events,
                                             const json::Value& request) {
  auto response =
      client_->Send(context, TRY(send::requestFromJson(request)),
                    [&events](const send::Progress& progress) { events.post("progress", toJson(progress)); });
  // Runs before the cancel check and before an error is returned, so cookies taken in by a
  // cancelled or failed send are stored as well. An unchanged version skips the write.
  if (client_->cookies().version() != storedCookies_) {
    std::lock_guard lock(mu_);
    storeCookies();
  }
  // The interface that cancelled has given up on the call: whatever the
  // engine answered, it gets nothing.
  if (context.cancelled()) return std::optional<json::Value>();
  return std::optional<json::Value>(send::toJson(TRY(std::move(response))));
}

void App::preload() {
  std::lock_guard lock(preloadMu_);
  // One pending preload is enough. The future stays valid until takePreloaded moves it out.
  if (preload_.valid()) return;
  try {
    preload_ = std::async(std::launch::async, [this] {
      auto opened = openStore(locations_.dataDir, *vault_);
      // The error travels inside the result, and the Load that takes the preload returns it.
      if (!opened) return Preloaded{nullptr, std::move(opened).error()};
      auto store = std::move(opened).value();
      auto record = recordOf(*store, false);
      return Preloaded{std::move(store), std::move(record)};
    });
  } catch (const std::system_error&) {
    // No thread to spare: the page's Load reads the workspace itself.
  }
}

// Moving the future out under the lock leaves preload_ invalid, so a second caller gets nullopt.
// The wait in get() comes after the lock is released.
std::optional<App::Preloaded> App::takePreloaded() {
  std::future<Preloaded> pending;
  {
    std::lock_guard lock(preloadMu_);
    pending = std::move(preload_);
  }
  if (!pending.valid()) return std::nullopt;
  return pending.get();
}

void App::dropPreloaded() {
  if (auto preloaded = takePreloaded(); preloaded && preloaded->store) (void)preloaded->store->Close();
}

Result<json::Value> App::Load(bool dropLocked) {
  // A preload answers the first plain Load only; any other Load gets a fresh
  // read, and a preloaded store not taken closes when it goes.
  auto preloaded = takePreloaded();
  // Taken only after the preload has been waited for, so other users of the store are not held up
  // by that wait.
  std::lock_guard lock(mu_);
  if (preloaded && !dropLocked && !store_) {
    if (!preloaded->store) return std::move(preloaded->record).error();
    store_ = std::move(preloaded->store);
    // When the record could not be read the jar is left alone, but the store stays open: a
    // following Load(true) reads through it without opening it again.
    if (preloaded->record) TRY(loadCookies(false));
    return std::move(preloaded->record);
  }
  if (preloaded && preloaded->store) (void)preloaded->store->Close();
  if (!store_) store_ = TRY(openStore(locations_.dataDir, *vault_));
  auto record = TRY(recordOf(*store_, dropLocked));
  TRY(loadCookies(dropLocked));
  return record;
}

Result<json::Value> App::LoadHistory() {
  std::lock_guard lock(mu_);
  // History is read through the store a Load opened; there is no opening it from here.
  if (!store_) return notLoaded();
  auto texts = store_->LoadHistory();
  if (!texts) return storeError(texts.error());
  // Each text was written by the store as it opened it: it goes out as it is.
  json::Array entries;
  entries.reserve(texts->size());
  for (std::string& text : *texts) entries.push_back(json::Raw{std::move(text)});
  return json::Value(std::move(entries));
}

Status App::loadCookies(bool dropLocked) {
  auto rows = store_->LoadCookies(dropLocked ? store::DropLocked::Yes : store::DropLocked::No);
  if (!rows) return storeError(rows.error());
  std::vector<send::Cookie> cookies;
  for (const auto& row : *rows) {
    auto document = json::parse(row.text);
    auto cookie = document ? send::cookieFromJson(*document) : Result<send::Cookie>(document.error());
    if (cookie) cookies.push_back(std::move(cookie).value());  // a row made by no build of ours is left out
  }
  send::CookieJar& jar = client_->cookies();
  jar.replace(std::move(cookies));
  // Read after the replacement, so that the jar just loaded counts as already stored and the next
  // send does not write it back.
  storedCookies_ = jar.version();
  return {};
}

// A jar that cannot be stored now stays changed in memory, and the next send
// or edit tries again.
void App::storeCookies() {
  if (!store_) return;
  send::CookieJar& jar = client_->cookies();
  // Read before the cookies are copied. If a send changes the jar in between, the older number is
  // recorded and the next comparison still sees a difference.
  uint64_t version = jar.version();
  std::vector<store::Store::CookieRow> rows;
  for (const send::Cookie& cookie : jar.cookies())
    rows.push_back({cookieKey(cookie), json::write(send::toJson(cookie))});
  if (store_->SaveCookies(rows)) storedCookies_ = version;
}

Result<json::Value> App::cookieList() {
  json::Array list;
  for (const send::Cookie& cookie : client_->cookies().cookies()) list.push_back(send::toJson(cookie));
  return json::Value(std::move(list));
}

Result<json::Value> App::Cookies() { return cookieList(); }

Result<json::Value> App::SetCookie(const json::Value& given, const json::Value& replacing) {
  send::Cookie cookie = TRY(send::cookieFromJson(given));
  // The cookie edited, by domain, path and name; an empty record for a new one.
  send::CookieFilter previous = TRY(cookieFilterOf(replacing, "the cookie replaced"));
  send::CookieJar& jar = client_->cookies();
  // The new cookie goes in first: if the jar refuses it, the call ends here and the old one is
  // still there.
  TRY(jar.put(cookie));
  // Edited under another name, domain or path: the old one goes. A filter
  // that names less than one cookie would take more than the one edited.
  if (!previous.name.empty() && !previous.domain.empty() && !previous.path.empty()) {
    // Brings both domains to one form for the comparison: " .Example.com" and "example.com" both
    // become "example.com".
    auto domainOf = [](std::string_view text) {
      std::string domain = text::asciiLower(text::trim(text));
      return domain.starts_with('.') ? domain.substr(1) : domain;
    };
    std::string path = cookie.path.empty() ? "/" : cookie.path;
    // With the same key, removing the previous cookie would delete the one just put. Renaming "a"
    // to "b" makes the keys differ, and "a" is removed.
    bool sameKey =
        previous.name == cookie.name && previous.path == path && domainOf(previous.domain) == domainOf(cookie.domain);
    if (!sameKey) jar.remove(previous);
  }
  std::lock_guard lock(mu_);
  storeCookies();
  return cookieList();
}

Result<json::Value> App::DeleteCookies(const json::Value& given) {
  // A filter that cannot be read returns its error before anything is removed.
  client_->cookies().remove(TRY(cookieFilterOf(given, "the cookies to delete")));
  std::lock_guard lock(mu_);
  storeCookies();
  return cookieList();
}

Status App::Save(const json::Value& record) {
  // Parsed outside the lock, but its error is returned only after the store check, so "not loaded"
  // is reported first.
  auto snapshot = store::snapshotFromJson(record);
  dropPreloaded();  // a Save before the page's first Load must not leave that Load an older copy
  std::lock_guard lock(mu_);
  if (!store_) return notLoaded();
  return store_->Save(TRY(std::move(snapshot)));
}

Result<bool> App::SaveFile(const std::string& suggestedName, const std::string& contentBase64) {
  // Decoded before the panel opens, so that unreadable content fails without asking the user for a
  // place.
  auto bytes = TRY(base64::decode(contentBase64));
  if (!platform_.chooseSavePath) return plainError("open the save dialog: no window to attach it to");
  auto chosen = platform_.chooseSavePath(lastPathElement(suggestedName));
  if (!chosen) return wrapError("open the save dialog", std::move(chosen).error());
  if (!chosen->has_value()) return false;
  TRY(writeFile(**chosen, bytes));
  return true;
}

Result<std::optional<std::string>> App::ChooseFile() {
  if (!platform_.chooseOpenPath) return plainError("open the file panel: no window to attach it to");
  auto chosen = platform_.chooseOpenPath();
  if (!chosen) return wrapError("open the file panel", std::move(chosen).error());
  return chosen;
}

// Finds out by opening the file. One that cannot be opened is an answer too: readable false and
// size 0.
json::Value App::FileInfo(const std::string& path) {
  auto file = send::UploadFile::open(path);
  return json::Object{{"readable", file.ok()}, {"size", json::Value(file ? file->size() : int64_t{0})}};
}

Result<json::Value> App::Account() { return userOrNothing(account_->Current()); }
Result<json::Value> App::CheckAccount(CancelToken& context) { return userOrNothing(account_->Check(context)); }
Result<json::Value> App::SignIn(CancelToken& context, const std::string& email, const std::string& password) {
  return userValue(account_->SignIn(context, email, password));
}
Result<json::Value> App::StartEmailCode(CancelToken& context, const std::string& email, const std::string& botToken) {
  return account::toJson(TRY(account_->StartCode(context, email, botToken)));
}
Result<json::Value> App::VerifyEmailCode(CancelToken& context, const std::string& challengeId, const std::string& code,
                                         const std::string& password) {
  return userValue(account_->VerifyCode(context, challengeId, code, password));
}
Status App::SignOut(CancelToken& context) { return account_->SignOut(context); }

std::string App::WebApp() const { return addresses_.webApp; }

// The tab is appended without escaping, so callers must pass plain words, as the two below do.
Status App::openLoginPage(std::string_view tab) {
  if (!platform_.openBrowser) return plainError("open the browser: no opener");
  return platform_.openBrowser(addresses_.webApp + "/login?from=desktop&tab=" + std::string(tab));
}
Status App::OpenSignUp() { return openLoginPage("signup"); }
Status App::OpenForgotPassword() { return openLoginPage("forgot"); }

Result<json::Value> App::OAuth2Token(CancelToken& context, const json::Value& settings) {
  auto parsed = oauth::settingsFromJson(settings);
  if (!parsed) return std::move(parsed).error();
  return valueOf(oauth::requestToken(context, *client_, *parsed));
}

Result<json::Value> App::OAuth2Authorize(CancelToken& context, const json::Value& settings) {
  auto parsed = oauth::settingsFromJson(settings);
  if (!parsed) return std::move(parsed).error();
  return valueOf(oauth::authorize(context, *client_, *parsed, platform_.openBrowser));
}

Result<json::Value> App::OAuth2DeviceStart(CancelToken& context, const json::Value& settings) {
  auto parsed = oauth::settingsFromJson(settings);
  if (!parsed) return std::move(parsed).error();
  return valueOf(oauth::startDevice(context, *client_, *parsed, platform_.openBrowser));
}

// The device record comes back from the caller, since App keeps nothing between start and poll.
Result<json::Value> App::OAuth2DevicePoll(CancelToken& context, const json::Value& settings,
                                          const json::Value& device) {
  auto parsed = oauth::settingsFromJson(settings);
  if (!parsed) return std::move(parsed).error();
  auto started = oauth::deviceFromJson(device);
  if (!started) return std::move(started).error();
  return valueOf(oauth::pollDevice(context, *client_, *parsed, *started));
}

// May be called twice: the second call finds no preload and no store. Resetting store_ makes a
// later Save answer "not loaded".
void App::close() {
  dropPreloaded();
  std::lock_guard lock(mu_);
  if (!store_) return;
  (void)store_->Close();  // nothing is left to tell at shutdown
  store_.reset();
}

}  // namespace zembra
