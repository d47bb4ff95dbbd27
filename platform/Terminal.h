#pragma once

#include <QByteArray>

// One line of standard input that holds a secret.
struct SecretLine
{
    QByteArray text;      // without its line end
    bool tooLong = false; // more than maxBytes before the line end: text is empty
};

// Reads the first line of standard input, at most maxBytes of it. At a terminal, prompt
// goes to the error output first and the typed line is not echoed; the terminal's own
// settings come back after the line, and also when SIGINT, SIGTERM or SIGHUP end the
// process while it waits.
SecretLine readSecretLine(const char *prompt, qsizetype maxBytes);

// True when the error output is a terminal, where a line can be rewritten in place.
bool errorOutputIsTerminal();
