#pragma once

// Brings the settings file up to Settings::CurrentVersion at load: each numbered step above
// the file's Settings Version runs once, in order, and the version reached is written with
// their changes in one replacement of the file, so a crash leaves the old file and its old
// version, and the steps run again. A file of a newer version (or none at all) is left as
// it is. Where the file cannot be written the steps run again at the next load: every step
// leaves the file in a form this version reads, so nothing is lost meanwhile.
namespace Settings {

void migrate();

} // namespace Settings
