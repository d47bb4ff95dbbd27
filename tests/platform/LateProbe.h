#pragma once

#include "platform/LateLibrary.h"

// The table of the probe modules that stand in for a late library in the loader's tests.
struct LateProbeTable
{
    LateLibrary::Header header;
    int (*answer)();
};
