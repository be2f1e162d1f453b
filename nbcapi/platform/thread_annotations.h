// Clang thread-safety annotations; empty for other compilers.
#pragma once

#if defined(__clang__)
#define NB_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define NB_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) NB_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY NB_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) NB_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) NB_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) NB_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) NB_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) NB_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) NB_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) NB_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) NB_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) NB_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) NB_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) NB_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS NB_THREAD_ANNOTATION(no_thread_safety_analysis)
