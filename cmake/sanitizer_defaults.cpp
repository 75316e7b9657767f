// Default options that the sanitizer runtimes read at start-up, built into
// each sanitized executable so that it behaves the same however it is run.

extern "C" {

// Sanitizer reports end the process with a failure; an allocation that
// cannot be satisfied returns null as malloc would, so the program's own
// handling of it can be tested.
const char* __asan_default_options() {
    return "allocator_may_return_null=1:detect_leaks=1:halt_on_error=1";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

const char* __lsan_default_options() { return "print_suppressions=0"; }

// Leaks inside system libraries that the program cannot free: fontconfig
// keeps its caches until exit. Only library frames are named, never the
// program's own code.
const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libX11.so\n"
           "leak:libXft.so\n";
}
}
