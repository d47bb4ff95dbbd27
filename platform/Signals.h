#pragma once

// A file-size limit (ulimit -f) must make a write fail with EFBIG, which the writers
// report, rather than end the process with SIGXFSZ and lose the run's histories.
void ignoreFileSizeLimitSignal();
