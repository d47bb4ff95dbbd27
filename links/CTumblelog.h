#pragma once

#include <QString>

#include <memory>

class TextArena;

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
    // The account's primary blog (the one its name is).
    bool IsPrimary = false;
    // The service's lasting id of the blog ("t:…"), which a rename keeps; the v2 list alone
    // gives it.
    QString Uuid{};
    // Where a reader kept the fields' text in one block for all the records: the fields
    // view it, and every copy of the record keeps it.
    std::shared_ptr<const TextArena> Text{};
};
