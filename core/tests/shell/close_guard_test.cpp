// Closing waits for the page's last save, on a real window and web view
// (needs a display, which the test run provides).
#include "shell/gtk/close_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "shell/gtk/gobject_ptr.h"

namespace zembra::shell {
namespace {

using namespace std::chrono_literals;

// Spins the main loop until `done` holds or `limit` passes.
template <typename Check>
bool spinUntil(Check done, std::chrono::milliseconds limit = 10s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  return done();
}

std::string evaluate(WebKitWebView* view, const char* script) {
  struct Result {
    bool done = false;
    std::string text;
  } result;
  webkit_web_view_evaluate_javascript(
      view, script, -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* async, gpointer data) {
        auto& out = *static_cast<Result*>(data);
        GError* error = nullptr;
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &error)) {
          GCharPtr text(jsc_value_to_string(value));
          out.text = text.get();
          g_object_unref(value);
        }
        if (error) g_error_free(error);
        out.done = true;
      },
      &result);
  spinUntil([&] { return result.done; });
  return result.text;
}

class Closing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
  }
  void TearDown() override {
    if (view_) g_object_unref(view_);
  }

  // Loads a page whose hook is `hook` (a function expression, or nothing).
  void loadPage(const std::string& hook) {
    std::string html = "<!doctype html><script>window.saved = 'no';" +
                       (hook.empty() ? std::string() : "window." + std::string(kBeforeCloseHook) + " = " + hook + ";") +
                       "</script>";
    bool loaded = false;
    gulong id =
        g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                           if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                         }),
                         &loaded);
    webkit_web_view_load_html(view_, html.c_str(), "http://localhost/");
    ASSERT_TRUE(spinUntil([&] { return loaded; }));
    g_signal_handler_disconnect(view_, id);
  }

  WebKitWebView* view_ = nullptr;
};

// The page saves after a while; closing waits for it, and only then goes ahead.
TEST_F(Closing, WaitsForThePagesSave) {
  loadPage("() => new Promise((done) => setTimeout(() => { window.saved = 'yes'; done(true); }, 200))");
  CloseGuard guard(5s);
  guard.watch(view_);
  int closed = 0;
  guard.request([&] { ++closed; });
  guard.request([&] { closed += 10; });  // a second request while one waits is dropped
  EXPECT_TRUE(guard.waiting());
  EXPECT_EQ(closed, 0);
  ASSERT_TRUE(spinUntil([&] { return closed != 0; }));
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(guard.waiting());
  EXPECT_EQ(evaluate(view_, "window.saved"), "yes");
}

// However the page answers, or if it never does, the window closes.
TEST_F(Closing, GoesAheadWhateverThePageSays) {
  struct Case {
    const char* what;
    std::string hook;
  } cases[] = {
      {"the save failed", "async () => false"},
      {"the hook threw", "() => { throw new Error('broken'); }"},
      {"the promise was rejected", "() => Promise.reject(new Error('no'))"},
      {"no hook", ""},
      {"the page never answers", "() => new Promise(() => {})"},
  };
  for (const Case& c : cases) {
    loadPage(c.hook);
    CloseGuard guard(300ms);
    guard.watch(view_);
    bool closed = false;
    guard.request([&] { closed = true; });
    EXPECT_TRUE(spinUntil([&] { return closed; }, 5s)) << c.what;
  }
}

TEST_F(Closing, WithoutAPageClosesAtOnce) {
  CloseGuard guard;
  bool closed = false;
  guard.request([&] { closed = true; });
  EXPECT_TRUE(closed);
}

// A guard that goes away while it waits leaves the page's late answer nothing to do.
TEST_F(Closing, AGuardGoneBeforeTheAnswerRunsNothing) {
  loadPage("() => new Promise((done) => setTimeout(() => done(true), 100))");
  bool closed = false;
  {
    CloseGuard guard(5s);
    guard.watch(view_);
    guard.request([&] { closed = true; });
  }
  spinUntil([] { return false; }, 400ms);
  EXPECT_FALSE(closed);
}

}  // namespace
}  // namespace zembra::shell
