#pragma once

#include "SilentUserInterface.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

// A broken invariant is a crash for libFuzzer, with the reason on stderr.
#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", what, __FILE__, __LINE__);      \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
