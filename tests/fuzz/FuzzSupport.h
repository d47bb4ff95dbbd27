#pragma once

#include "common/UserInterface.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

// Answers every box with its first button and remembers how many there were.
class SilentUserInterface : public IUserInterface
{
public:
    int messages = 0;
    QString lastText;

    int showMessage(QWidget *, const MessageRequest &request) override
    {
        ++messages;
        lastText = request.text;
        return buttonsOf(request.style) == MsgStyle::RetryCancel ? MsgResult::Cancel
                                                                 : MsgResult::Ok;
    }
    QString askText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return QString();
    }
    std::optional<QString> chooseFolder(QWidget *, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseSaveFile(QWidget *, const QString &, const QString &,
                                          const QString &) override
    {
        return std::nullopt;
    }
    bool openInShell(QWidget *, const QString &) override { return false; }
    void showAbout(QWidget *, const AppIdentity &, const QString &, const QString &) override {}
};

// A broken invariant is a crash for libFuzzer, with the reason on stderr.
#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", what, __FILE__, __LINE__);      \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
