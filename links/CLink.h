#pragma once

#include <QString>

// One named link: the shortcut file name or bookmark text, and its target.
struct CLink
{
    QString Title;
    QString URL;
};
