#pragma once

#include "common/UserInterface.h"

#include <QString>

class IUserInterface;
class QWidget;

// The message-box object: plain boxes and error boxes, captioned with the program's title.
class MessageBoxes
{
public:
    MessageBoxes(IUserInterface &ui, QWidget *owner) : m_ui(ui), m_owner(owner) {}

    int plain(const QString &text, MsgStyles style) const;
    // An error box: the fixed text together with the details of the error just caught.
    int error(const QString &text, const QString &detail, MsgStyles style) const;

    IUserInterface &ui() const { return m_ui; }
    QWidget *owner() const { return m_owner; }

private:
    IUserInterface &m_ui;
    QWidget *m_owner;
};

// Paths in messages come first, then an empty line, then the text.
QString pathMessage(const QString &path, const QString &text);
