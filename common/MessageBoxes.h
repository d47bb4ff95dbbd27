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

    // A remark on the run's result (what it had to leave out), which the final message
    // carries below its own text.
    void addRunNote(const QString &note) { m_notes.append(note); }
    // text, then the notes, each a line.
    QString withRunNotes(const QString &text) const;

private:
    IUserInterface &m_userInterface;
    QWidget *m_owner;
    IRunFeedback &m_feedback;
    QStringList m_notes;
};

// Paths in messages come first, then an empty line, then the text.
QString pathMessage(const QString &path, const QString &text);
