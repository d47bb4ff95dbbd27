// A module of the shape the program loads. Built as this build's, and as two of other builds:
// one of another ABI version (LW_PROBE_ABI_OFFSET) and one whose table has another size
// (LW_PROBE_SIZE_OFFSET).
#include "LateProbe.h"

namespace {

int answer()
{
    return 42;
}

const LateProbeTable table = {{LateLibrary::kAbiVersion + LW_PROBE_ABI_OFFSET,
                               quint32(sizeof(LateProbeTable) + LW_PROBE_SIZE_OFFSET)},
                              answer};

} // namespace

extern "C" __attribute__((visibility("default"))) const LateProbeTable *linkwright_probe()
{
    return &table;
}
