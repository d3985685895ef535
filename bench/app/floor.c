/* The floor any WebKitGTK app pays: one window of the same size with a web
 * view showing an empty page, nothing else. With --automation it lets
 * WebKitWebDriver drive it, as the start-up figures need. */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static WebKitWebView* view;

static WebKitWebView* createWebView(WebKitAutomationSession* session, gpointer data) {
  (void)session;
  (void)data;
  return view;
}

static void automationStarted(WebKitWebContext* context, WebKitAutomationSession* session, gpointer data) {
  (void)context;
  (void)data;
  g_signal_connect(session, "create-web-view", G_CALLBACK(createWebView), NULL);
}

int main(int argc, char** argv) {
  gboolean automation = argc > 1 && strcmp(argv[1], "--automation") == 0;
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automationStarted), NULL);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 860);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation",
                                      automation, NULL));
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_html(view, "<!doctype html><title>floor</title>", NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
