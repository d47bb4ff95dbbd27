/*
 * Returns fixed text for Windows that points to the favorites folder, untranslated.
 */
#include "platform/ShortcutFolderAdvice.h"

QString shortcutFolderAdvice()
{
    return QStringLiteral("Now place it in your IE's favorites folder and use! ^_^ "
                          "I recommend you to place it on favorites bar!");
}
