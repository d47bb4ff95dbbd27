#pragma once

#include <QObject>
#include <QString>

class IUserInterface;
class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

// The Sign-in dialog's "Links to:" choice: today's pages, the classic pages or a link-set
// file of the user's, picked through the user-interface seam. Kept apart from the dialog so
// that it can move into a form of its own as it is.
class LinksToChoice : public QObject
{
    Q_OBJECT

public:
    // Builds the caption, the list, the file's field and its "..." button into layout, with
    // parent as their parent.
    LinksToChoice(QWidget *parent, QBoxLayout *layout, IUserInterface &ui);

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
    IUserInterface &m_ui;
    QComboBox *m_list;
    QLineEdit *m_file;
    QPushButton *m_browse;
    QString m_filePath;      // the last file chosen, kept while another row is shown
    QString m_choice;        // what the list shows: a built-in name or m_filePath
    bool m_explicit = false; // the key holds a value, or the user picked one
    bool m_showing = false;  // the list is being set from code
};
