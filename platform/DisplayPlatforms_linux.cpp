/*
 * Lists X11 before Wayland; a variable that is set but empty counts as absent.
 */
#include "platform/DisplayPlatforms.h"

#include <QtGlobal>

QByteArray sessionDisplayPlatforms()
{
    QByteArray platforms;
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        platforms += "xcb;";
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        platforms += "wayland;";
    return platforms;
}
