// The window of the zembra program, loaded by its main only when a window is
// wanted: the start-up steps, then the GTK + WebKitGTK shell.
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>

#include "app/startup.h"
#include "run/window_runs.h"
#include "shell/gtk/file_panels.h"
#include "shell/gtk/options.h"
#include "shell/gtk/painting.h"
#include "shell/gtk/shell.h"

namespace {

// Set by the start-up benchmark: print when the page's first call arrives.
constexpr const char* kReportFirstCall = "ZEMBRA_REPORT_FIRST_CALL";

void reportFirstCall() {
  std::printf("first call %lld\n", static_cast<long long>(g_get_real_time()));
  std::fflush(stdout);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int zembra_window_main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = zembra::shell::parseOptions(args);
  if (!options) {
    std::fprintf(stderr, "zembra: %s\n", options.error().message.c_str());
    return 2;
  }
  if (options->showHelp) {
    std::fputs(zembra::shell::helpText().c_str(), stdout);
    return 0;
  }
  if (options->showVersion) {
    std::printf("%s\n", zembra::shell::versionText().c_str());
    return 0;
  }
  zembra::shell::choosePainting();  // while this is the only thread

  // The file panels need the window, which comes later; the service only
  // holds the way to reach it.
  auto panels = std::make_shared<zembra::shell::FilePanels>();
  zembra::Platform platform;
  platform.chooseSavePath = [panels](const std::string& fileName) { return panels->chooseSave(fileName); };
  platform.chooseOpenPath = [panels] { return panels->chooseOpen(); };
  platform.openBrowser = zembra::openWithSystemBrowser;

  auto services = zembra::startServices({}, std::move(platform));
  if (!services) {
    zembra::logStartFailure(services.error().message);
    return 1;
  }
  // Every window's WM_CLASS, name and class, is the application id, which the
  // desktop entry names as StartupWMClass. Opening the display sets a class
  // of its own, so the class follows it.
  std::string applicationId = zembra::applicationId(services->locations.identifier);
  g_set_prgname(applicationId.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    zembra::logStartFailure("no display to open the window on (set DISPLAY or WAYLAND_DISPLAY)");
    return 1;
  }
  gdk_set_program_class(applicationId.c_str());

  zembra::bridge::Dispatcher dispatcher;
  zembra::bindApp(*services->app, dispatcher);
  zembra::run::Runs runs(*services->app);
  zembra::run::bindRuns(runs, dispatcher);
  zembra::shell::ShellSettings settings{
      applicationId,
      services->policy,
      services->locations.dataDir,
      services->app->WebApp(),
      options->automation,
      zembra::processEnvironment(kReportFirstCall).value_or("").empty() ? std::function<void()>() : reportFirstCall,
  };
  int status = 0;
  {
    zembra::shell::Shell shell(std::move(settings), dispatcher, *services->app, *panels);
    status = shell.run(argv[0]);
  }
  if (status != 0) zembra::logStartFailure("the application ended with status " + std::to_string(status));
  return status == 0 ? 0 : 1;
}
