#include "platform/ShortcutFolderAdvice.h"

#include <QCoreApplication>

QString shortcutFolderAdvice()
{
    // No IE's favorites here: the shortcuts open from the folder itself, and browsers take
    // bookmarks in from the HTML file.
    return QCoreApplication::translate("ShortcutFolderAdvice",
                                       "Double-click a shortcut to open it in your browser. "
                                       "To get the links into your browser's bookmarks, use "
                                       "\"Create HTML file\" and import that file.");
}
