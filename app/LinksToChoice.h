#pragma once

#include <QObject>
#include <QString>

class IUserInterface;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

// The Sign-in dialog's "Links to:" choice: today's pages, the classic pages or a link-set
// file of the user's, picked through the user-interface seam. The controls come from the
// dialog's form; this keeps their behaviour.
class LinksToChoice : public QObject
{
    Q_OBJECT

public:
    // list holds the rows "today's pages", "the classic pages" and "a file of mine…", in
    // that order; file shows the chosen file and browse picks one.
    LinksToChoice(QWidget *parent, QComboBox *list, QLineEdit *file, QPushButton *browse,
                  IUserInterface &ui);

    // stored is the [Links] Set value ("" when the key is absent); signInMethod, the way shown
    // in the dialog, decides what an absent key means.
    void load(const QString &stored, int signInMethod);
    // The method shown changed: an absent key that the user has not chosen follows it.
    void followMethod(int signInMethod);
    // The value for the key, or "" to leave the key absent (nothing was chosen).
    QString value() const;

private:
    void chooseFile();
    void pickFromList(int index);
    void show(const QString &choice);

    QWidget *m_parent;
    IUserInterface &m_userInterface;
    QComboBox *m_list;
    QLineEdit *m_file;
    QPushButton *m_browse;
    QString m_filePath;      // the last file chosen, kept while another row is shown
    QString m_choice;        // what the list shows: a built-in name or m_filePath
    bool m_explicit = false; // the key holds a value, or the user picked one
    bool m_showing = false;  // the list is being set from code
};
