/*
 * Keeps a list, a path field and a browse button in step with one setting that may be absent.
 * Loading, a change of sign-in method, a picked row and a chosen file all go through show(), which
 * records the choice and updates the controls. A separate flag, m_explicit, decides whether
 * value() returns that choice or an empty string, so a default can be displayed without being
 * stored.
 */
#include "app/LinksToChoice.h"

#include "common/Settings.h"
#include "common/UserInterface.h"
#include "links/LinkSet.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The list's rows, in order.
enum Row { Current = 0, Classic = 1, File = 2 };

} // namespace

LinksToChoice::LinksToChoice(QWidget *parent, QComboBox *list, QLineEdit *file, QPushButton *browse,
                             IUserInterface &ui)
    : QObject(parent), m_parent(parent), m_userInterface(ui), m_list(list), m_file(file),
      m_browse(browse)
{
    // As narrow as the main window's "..." buttons, beside the field it fills.
    m_browse->setFixedWidth(m_browse->fontMetrics().horizontalAdvance(m_browse->text()) + 16);
    connect(m_list, &QComboBox::currentIndexChanged, this, &LinksToChoice::pickFromList);
    connect(m_browse, &QPushButton::clicked, this, &LinksToChoice::chooseFile);
}

void LinksToChoice::load(const QString &stored, int signInMethod)
{
    const QString choice = stored.trimmed();
    // A stored value of spaces alone trims to nothing and counts as absent: the method's default
    // is shown, yet value() still returns "".
    m_explicit = !choice.isEmpty();
    show(m_explicit ? choice : Settings::defaultLinkSet(signInMethod));
}

void LinksToChoice::followMethod(int signInMethod)
{
    if (!m_explicit)
        show(Settings::defaultLinkSet(signInMethod));
}

QString LinksToChoice::value() const
{
    return m_explicit ? m_choice : QString();
}

void LinksToChoice::show(const QString &choice)
{
    // Setting the row emits currentIndexChanged, which calls pickFromList() at once. Without this
    // flag, displaying a default would mark it as the user's own choice.
    m_showing = true;
    m_choice = choice;
    if (choice == QLatin1String(CurrentLinkSetName)) {
        m_list->setCurrentIndex(Current);
    } else if (choice == QLatin1String(ClassicLinkSetName)) {
        m_list->setCurrentIndex(Classic);
    } else {
        // Whatever is not a built-in name is taken as a path. The built-in rows leave m_filePath
        // alone, so the disabled field still shows the last file.
        m_filePath = choice;
        m_list->setCurrentIndex(File);
    }
    m_file->setText(QDir::toNativeSeparators(m_filePath));
    m_file->setEnabled(m_list->currentIndex() == File);
    m_showing = false;
}

void LinksToChoice::pickFromList(int index)
{
    if (m_showing)
        return;
    if (index == File && m_filePath.isEmpty()) {
        // A file of mine needs a file: without one the choice stays as it was.
        chooseFile();
        return;
    }
    m_explicit = true;
    show(index == Current   ? QString::fromLatin1(CurrentLinkSetName)
         : index == Classic ? QString::fromLatin1(ClassicLinkSetName)
                            : m_filePath);
}

void LinksToChoice::chooseFile()
{
    const QString start = m_filePath.isEmpty() ? QDir::homePath() : QFileInfo(m_filePath).path();
    const auto chosen = m_userInterface.chooseOpenFile(
        m_parent, tr("Links to"), tr("Link sets (*.linkset);;All files (*)"), start);
    if (!chosen) {
        // The list may already stand on the file row while m_choice holds the earlier choice.
        // m_explicit is unchanged, so a cancelled pick turns no default into a stored value.
        show(m_choice); // the list goes back to what it showed
        return;
    }
    m_explicit = true;
    // The setting holds an absolute path.
    show(QFileInfo(*chosen).absoluteFilePath());
}
