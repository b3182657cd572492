// Stays findable by its plain name, unmangled and exported even under hidden visibility.
extern "C" __attribute__((visibility("default"))) int pemuProbe() { return 42; }
