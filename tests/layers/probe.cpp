// Built by the layer probes with one library's include path and nothing else: where the
// header lies outside that library's reach, the build must stop at this line.
#include LW_PROBE_HEADER
