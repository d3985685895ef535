#include "shell/gtk/script_bridge.h"

#include <malloc.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "bridge/messages.h"
#include "shell/gtk/bridge_relay.h"
#include "shell/gtk/gobject_ptr.h"

namespace zembra::shell {
namespace {

// One pending reply: the page's promise and the script context to build its
// value in. Made and dropped on the GTK thread only.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  GObjectPtr<JSCContext> context;
  std::string text;

  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(c)))) {}
  ~PendingReply() { webkit_script_message_reply_unref(reply); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
};

// The relay parses the text in the page's process.
void answer(PendingReply& pending) {
  // JSON text holds no NUL byte (the writer escapes control characters).
  auto value = adopt(jsc_value_new_string(pending.context.get(), pending.text.c_str()));
  webkit_script_message_reply_return_value(pending.reply, value.get());
}

// Hands a finished reply back to the GTK thread, which answers and frees it.
void postReply(std::unique_ptr<PendingReply> pending) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        answer(*static_cast<PendingReply*>(data));
        return G_SOURCE_REMOVE;
      },
      pending.release(), [](gpointer data) { delete static_cast<PendingReply*>(data); });
}

// A call that moved a large text (a workspace, a response body) leaves tens of
// megabytes of freed heap that glibc keeps for later; half a second on, once
// the message and the reply are gone, it goes back to the system.
constexpr size_t kLargeText = 1024 * 1024;
void trimSoon() {
  g_timeout_add(
      500,
      [](gpointer) -> gboolean {
        malloc_trim(0);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

}  // namespace

// The relay's waiting ask for events, answered on the GTK thread.
struct ScriptBridge::EventWait {
  bridge::Outbox& outbox;
  std::unique_ptr<PendingReply> waiting;
  std::atomic<bool> wakeQueued = false;

  explicit EventWait(bridge::Outbox& box) : outbox(box) {}
  // Answers the waiting ask with the events there are, if any.
  void deliver() {
    if (!waiting) return;
    std::string lines = bridge::eventLines(outbox.take(std::chrono::milliseconds(0)));
    if (!lines.empty()) reply(std::move(lines));
  }
  // An empty answer tells the relay to stop asking: no more will come to it.
  void end() {
    if (waiting) reply("");
  }
  void reply(std::string text) {
    waiting->text = std::move(text);
    answer(*waiting);
    waiting.reset();
  }
};

ScriptBridge::ScriptBridge(const bridge::Dispatcher& dispatcher)
    : eventWait_(std::make_shared<EventWait>(outbox_)), calls_(dispatcher, &outbox_) {
  // A post on any thread asks the GTK thread, once until it has looked, to
  // answer the relay's waiting ask.
  outbox_.onPosted([weak = std::weak_ptr<EventWait>(eventWait_)] {
    auto wait = weak.lock();
    if (!wait || wait->wakeQueued.exchange(true)) return;
    auto* held = new std::weak_ptr<EventWait>(weak);
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          if (auto wait = static_cast<std::weak_ptr<EventWait>*>(data)->lock()) {
            wait->wakeQueued = false;
            wait->deliver();
          }
          return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::weak_ptr<EventWait>*>(data); });
  });
}

ScriptBridge::~ScriptBridge() {
  stop();
  // The wake-ups still queued find nothing once this goes.
  eventWait_.reset();
}

void ScriptBridge::attach(WebKitUserContentManager* manager) {
  manager_.reset(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager)));
  handlerId_ = g_signal_connect(manager, "script-message-with-reply-received::zembra", G_CALLBACK(received), this);
  // In the default world every frame's scripts would see the handler; in
  // ours only the relay does.
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, kBridgeWorld))
    g_warning("the bridge handler was already registered on this view");
  const char* const pages[] = {kRelayPages, nullptr};
  WebKitUserScript* relay =
      webkit_user_script_new_for_world(relayScript(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, pages, nullptr);
  webkit_user_content_manager_add_script(manager, relay);
  webkit_user_script_unref(relay);
}

gboolean ScriptBridge::received(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer self) {
  static_cast<ScriptBridge*>(self)->handle(value, reply);
  return TRUE;  // every message is answered, now or from a worker
}

void ScriptBridge::handle(JSCValue* value, WebKitScriptMessageReply* reply) {
  if (firstCall_) std::exchange(firstCall_, nullptr)();
  auto pending = std::make_unique<PendingReply>(reply, jsc_value_get_context(value));
  GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  auto message = text ? bridge::parseMessage(text.get())
                      : Result<bridge::Message>(plainError("a bridge message must be JSON text"));
  if (!message) {
    pending->text = bridge::replyText(std::move(message).error());
    answer(*pending);
    return;
  }
  if (std::holds_alternative<bridge::EventsMessage>(*message)) {
    // One ask waits at a time: a reloaded page's relay replaces the old one's.
    eventWait_->end();
    eventWait_->waiting = std::move(pending);
    if (outbox_.closed())
      eventWait_->end();
    else
      eventWait_->deliver();
    return;
  }
  if (auto* cancel = std::get_if<bridge::CancelMessage>(&*message)) {
    pending->text = bridge::replyText(json::Value(calls_.cancel(cancel->id)));
    answer(*pending);
    return;
  }
  auto& call = std::get<bridge::CallMessage>(*message);
  // Registered here, before its worker starts, so that a stop from now on
  // reaches it.
  auto opened = [&]() -> Result<bridge::Calls::Call> {
    std::lock_guard lock(mu_);
    if (stopped_) return plainError("the window is closing");
    return calls_.open(call.id);
  }();
  if (!opened) {
    pending->text = bridge::replyText(std::move(opened).error());
    answer(*pending);
    return;
  }
  // The worker fills in the text and hands the reply back to the GTK thread,
  // the only one that may touch it.
  struct Job {
    bridge::Calls::Call call;
    bridge::CallMessage message;
    std::unique_ptr<PendingReply> reply;
  };
  auto job = std::make_shared<Job>(Job{std::move(opened).value(), std::move(call), std::move(pending)});
  bool largeMessage = std::strlen(text.get()) >= kLargeText;
  startWorker([this, job, largeMessage] {
    job->reply->text = calls_.answer(std::move(job->call), job->message.method, job->message.args);
    bool large = largeMessage || job->reply->text.size() >= kLargeText;
    postReply(std::move(job->reply));
    if (large) trimSoon();
  });
}

void ScriptBridge::startWorker(std::function<void()> work) {
  std::vector<std::thread> done;
  {
    std::lock_guard lock(mu_);
    for (uint64_t key : finished_) {
      done.push_back(std::move(workers_[key]));
      workers_.erase(key);
    }
    finished_.clear();
    uint64_t key = nextWorker_++;
    workers_.emplace(key, std::thread([this, key, work = std::move(work)] {
                       work();
                       std::lock_guard lock(mu_);
                       finished_.push_back(key);
                     }));
  }
  for (std::thread& worker : done) worker.join();
}

void ScriptBridge::stop() {
  {
    std::lock_guard lock(mu_);
    stopped_ = true;
  }
  // Every call on a worker was registered before stopped_ was set.
  calls_.cancelAll();
  std::unique_lock lock(mu_);
  std::map<uint64_t, std::thread> workers = std::move(workers_);
  workers_.clear();
  finished_.clear();
  lock.unlock();
  for (auto& [key, worker] : workers) worker.join();
  outbox_.close();
  eventWait_->end();
  if (manager_ && handlerId_) g_signal_handler_disconnect(manager_.get(), std::exchange(handlerId_, 0));
}

}  // namespace zembra::shell
