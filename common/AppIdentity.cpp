/*
 * Holds the program's single identity record, built at the first call and shared by reference with
 * later callers.
 */
#include "common/AppIdentity.h"

const AppIdentity &appIdentity()
{
    static const AppIdentity identity{
        QStringLiteral("Tarvix - Linkwright"), QStringLiteral("Tarvix"),
        QStringLiteral("Corvantis"),           QStringLiteral("Tarvix - Linkwright 1.01"),
        QStringLiteral("1.01.0010"),           QStringLiteral("Linkwright"),
    };
    return identity;
}
