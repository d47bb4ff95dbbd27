#pragma once

#include <QString>

// One blog of the account, as the account reply lists it.
struct CTumblelog
{
    QString Title;
    bool IsAdmin = false;
    QString Name;
    QString URL;
    bool IsPrivate = false;
    QString PrivateID;
    // The v2 blog list carries no private identifier; such a private blog's Dashboard is
    // then its public path.
    bool HasPrivateID = true;
};
