#pragma once
// Whether the code being compiled is instrumented by a sanitizer, for the few places that must work otherwise under
// one (a lock the thread sanitizer cannot follow, a time bound, a memory cap). GCC says so with __SANITIZE_ADDRESS__
// and __SANITIZE_THREAD__; clang only answers __has_feature. Each macro is defined as 1 or left undefined.
#if defined(__SANITIZE_ADDRESS__)
#define PEMU_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__)
#define PEMU_THREAD_SANITIZER 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(PEMU_ADDRESS_SANITIZER)
#define PEMU_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer) && !defined(PEMU_THREAD_SANITIZER)
#define PEMU_THREAD_SANITIZER 1
#endif
#endif
