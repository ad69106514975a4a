#pragma once
// LM_ADDRESS_SANITIZER is defined in a build with the address sanitizer, which reserves more address space
// than a test's memory limit leaves.

#if defined(__SANITIZE_ADDRESS__)
#define LM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LM_ADDRESS_SANITIZER 1
#endif
#endif
