// A library in the checker's place that lacks the checker's entry.

extern "C" __attribute__((visibility("default"))) int checkSomethingElse() { return 0; }
