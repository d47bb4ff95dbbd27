#pragma once

#include "common/UserInterface.h"

#include <QString>
#include <QStringList>

class IUserInterface;
class QWidget;

// The message-box object: plain boxes and error boxes, captioned with the program's title.
class MessageBoxes
{
public:
    MessageBoxes(IUserInterface &ui, QWidget *owner, IRunFeedback &feedback = noRunFeedback())
        : m_userInterface(ui), m_owner(owner), m_feedback(feedback)
    {
    }

    int plain(const QString &text, MsgStyles style) const;
    // An error box: the fixed text together with the details of the error just caught.
    int error(const QString &text, const QString &detail, MsgStyles style) const;

    IUserInterface &ui() const { return m_userInterface; }
    QWidget *owner() const { return m_owner; }
    // Where the run that asks through these boxes tells its steps.
    IRunFeedback &feedback() const { return m_feedback; }

    // A line for the run's last box, which tells what the run left out on its way ("2 blogs
    // have no link in this link set."); the box that says the output is made shows them.
    void addRunNote(const QString &line) const { m_runNotes.append(line); }
    // The notes, one per line, after an empty line; nothing without any.
    QString runNotes() const;

private:
    IUserInterface &m_userInterface;
    QWidget *m_owner;
    IRunFeedback &m_feedback;
    mutable QStringList m_runNotes;
};

// Paths in messages come first, then an empty line, then the text.
QString pathMessage(const QString &path, const QString &text);
