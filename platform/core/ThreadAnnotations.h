#pragma once
// Attributes for clang's thread-safety analysis (-Wthread-safety): which lock guards a field, which
// locks a function needs, takes or gives back. They are empty for other compilers, so the code
// builds the same everywhere and the clang build refuses a guarded field touched without its lock.

#if defined(__clang__)
#define SHELL_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define SHELL_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) SHELL_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY SHELL_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) SHELL_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) SHELL_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) SHELL_THREAD_ATTRIBUTE(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) SHELL_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))
#define REQUIRES(...) SHELL_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) SHELL_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) SHELL_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) SHELL_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) SHELL_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) SHELL_THREAD_ATTRIBUTE(assert_capability(x))
#define RETURN_CAPABILITY(x) SHELL_THREAD_ATTRIBUTE(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS SHELL_THREAD_ATTRIBUTE(no_thread_safety_analysis)
