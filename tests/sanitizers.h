// SPDX-License-Identifier: MIT
// Which sanitizer this build of the tests and the program runs under, for
// the few cases that cannot run under one.
#ifndef ACESSO_TESTS_SANITIZERS_H_
#define ACESSO_TESTS_SANITIZERS_H_

namespace acesso {

#if defined(__SANITIZE_ADDRESS__)
#define ACESSO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ACESSO_TEST_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ACESSO_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ACESSO_TEST_TSAN 1
#endif
#endif

// AddressSanitizer and ThreadSanitizer reserve far more address space than
// the program uses, so no address-space limit can starve its own buffers.
#if defined(ACESSO_TEST_ASAN) || defined(ACESSO_TEST_TSAN)
constexpr bool kReservesAddressSpace = true;
#else
constexpr bool kReservesAddressSpace = false;
#endif

// AddressSanitizer and ThreadSanitizer handle the deadly signals (SIGBUS,
// SIGSEGV) themselves: they report one and exit with a status instead of
// ending on the signal.
#if defined(ACESSO_TEST_ASAN) || defined(ACESSO_TEST_TSAN)
constexpr bool kSanitizerTakesSignals = true;
#else
constexpr bool kSanitizerTakesSignals = false;
#endif

// ThreadSanitizer takes SIGILL, SIGTRAP, SIGABRT, SIGFPE, SIGSEGV, SIGBUS,
// SIGPIPE and SIGSYS for signals that the thread raised itself, and runs
// the program's handler at once, wherever the thread is, inside its own
// runtime too; the same signal sent by another process can then end the
// program with a fault of the runtime's instead.
#if defined(ACESSO_TEST_TSAN)
constexpr bool kSanitizerRunsHandlersAtOnce = true;
#else
constexpr bool kSanitizerRunsHandlersAtOnce = false;
#endif

}  // namespace acesso

#endif  // ACESSO_TESTS_SANITIZERS_H_
