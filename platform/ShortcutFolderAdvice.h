#pragma once

#include <QString>

// The sentence that tells the user what to do with a new folder of shortcuts: where on
// this system such a folder is used.
QString shortcutFolderAdvice();
