#pragma once
// VEMLOR_ASAN is defined in a build under AddressSanitizer, whichever
// compiler made it: gcc says so with a macro, clang through __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define VEMLOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEMLOR_ASAN 1
#endif
#endif
