#pragma once

#include <QString>

// The program's identity record; also what the About box and captions show.
struct AppIdentity
{
    QString Title;
    QString ProductName;
    QString CompanyName;
    QString Description;
    QString Version; // as written in the version resource
    QString ExecutableName;
};

const AppIdentity &appIdentity();
