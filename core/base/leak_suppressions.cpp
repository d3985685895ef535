// Under LeakSanitizer: caches the system's font and script libraries keep for
// the life of the process are not leaks of ours. Linked into the sanitizer
// build's programs and the suites that load those libraries.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n";
}

// The programs' standard error is part of what their tests read.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
