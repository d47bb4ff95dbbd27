/*
 * Puts the program's questions, messages and file choices into modal Qt dialogs and hands files
 * and addresses to the desktop. Each dialog runs with an ArrowWhileAsking alive, so a busy pointer
 * set by a running job gives way and returns afterwards. Message and prompt texts are forced to
 * plain text before they are shown, while the about box uses markup and escapes what it inserts. A
 * cancelled file or folder dialog comes back as an empty optional.
 */
#include "app/QtUserInterface.h"
#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPolygonF>

#include "common/AppIdentity.h"
#include "platform/Shell.h"
#include "platform/Signals.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString displayText(const QString &text)
{
    // Message texts carry CR LF; the widgets want plain line feeds.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// Texts come from services, files and the loopback listener too: no part of a box may
// render markup, load an image or open a link.
void makePlain(QWidget *box)
{
    // This reaches the labels that exist at the time of the call, so it has to run after the texts
    // are set, since Qt creates some labels only then.
    for (QLabel *label : box->findChildren<QLabel *>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(
            label->textInteractionFlags() &
            ~(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
    }
}

// The box shows the path first, as the program always has; a screen reader hears the
// news first and the path after it.
QString spokenText(const QString &text)
{
    // Line ends are converted first, because a CR LF pair repeated would not match the "\n\n"
    // searched for below.
    const QString shown = displayText(text);
    const qsizetype gap = shown.indexOf(QStringLiteral("\n\n"));
    // The text is reordered only if its first paragraph is a single line holding an absolute path.
    // "/tmp/a.html\n\nCan't write." has its gap at 11 and becomes "Can't write.\n\n/tmp/a.html"; a
    // message with no such path is spoken as shown.
    if (gap <= 0 || !QDir::isAbsolutePath(shown.left(gap)) || shown.left(gap).contains('\n'))
        return shown;
    return shown.mid(gap + 2) + QStringLiteral("\n\n") + shown.left(gap);
}

} // namespace

QCursor busyCursor()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return QCursor(Qt::WaitCursor);
    // An hourglass, drawn once at the screen's scale.
    static const QCursor still = [] {
        // The pixmap has the screen's real pixels but is drawn in 24 by 24 units: at a scale of 2
        // it holds 48 by 48 pixels. The scale is read on the first call and kept for later ones.
        const qreal scale = qApp->devicePixelRatio();
        QPixmap picture(QSize(24, 24) * scale);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPolygonF glass({{5, 2}, {19, 2}, {12, 12}, {19, 22}, {5, 22}, {12, 12}});
        // The wide white outline goes under the thin black one and leaves a light rim, so the
        // shape stays visible on dark and light windows.
        painter.setPen(QPen(Qt::white, 3));
        painter.drawPolygon(glass);
        painter.setPen(QPen(Qt::black, 1.5));
        painter.setBrush(QColor(0, 0, 0, 60));
        painter.drawPolygon(glass);
        painter.end();
        // The hot spot at 12, 12 is the waist of the hourglass, the centre of the picture.
        return QCursor(picture, 12, 12);
    }();
    return still;
}

ArrowWhileAsking::ArrowWhileAsking()
{
    // Override cursors form an application-wide stack. This pushes one and the destructor pops
    // one, so nested objects must end in reverse order for the earlier cursor to come back.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

ArrowWhileAsking::~ArrowWhileAsking()
{
    QGuiApplication::restoreOverrideCursor();
}

int QtUserInterface::showMessage(QWidget *owner, const MessageRequest &request)
{
    // After a logout nobody answers: a box would only keep the program from ending.
    if (terminationSignal())
        return AbsentUserInterface().showMessage(owner, request);
    QMessageBox box(owner);
    box.setWindowTitle(request.caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(request.text));
    // The label is found by the object name Qt gives it. If there is none, the box still appears,
    // without the reordered text for screen readers.
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        label->setAccessibleName(spokenText(request.text));
    if (!request.detail.isEmpty())
        box.setInformativeText(displayText(request.detail));
    switch (iconOf(request.style)) {
    case MsgStyle::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgStyle::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgStyle::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgStyle::Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    QPushButton *ok = nullptr;
    QPushButton *retry = nullptr;
    switch (buttonsOf(request.style)) {
    case MsgStyle::OkCancel:
        ok = box.addButton(QMessageBox::Ok);
        // Esc and the window's close button count as a click on the escape button, so here they
        // lead to the Cancel result.
        box.setEscapeButton(box.addButton(QMessageBox::Cancel));
        box.setDefaultButton(ok);
        break;
    case MsgStyle::RetryCancel:
        retry = box.addButton(QMessageBox::Retry);
        box.setEscapeButton(box.addButton(QMessageBox::Cancel));
        box.setDefaultButton(retry);
        break;
    // Any other button style gets a single OK, which also serves as the escape button, so the box
    // can be dismissed from the keyboard.
    default:
        ok = box.addButton(QMessageBox::Ok);
        box.setEscapeButton(ok);
        box.setDefaultButton(ok);
        break;
    }
    // Called after setInformativeText(), which creates its label on demand; an earlier call would
    // miss it.
    makePlain(&box);
    {
        const ArrowWhileAsking arrow;
        box.exec();
    }
    QAbstractButton *clicked = box.clickedButton();
    // The null test matters: ok or retry stays null when its button was not added, and a null
    // clicked would compare equal to it.
    if (clicked && clicked == ok)
        return MsgResult::Ok;
    if (clicked && clicked == retry)
        return MsgResult::Retry;
    // Reached through Cancel or when no button was recorded. A box with OK alone still answers Ok,
    // since it offers no other answer.
    return buttonsOf(request.style) == MsgStyle::OkOnly ? MsgResult::Ok : MsgResult::Cancel;
}

QString QtUserInterface::askText(QWidget *owner, const QString &prompt, const QString &caption,
                                 const QString &defaultText)
{
    QInputDialog dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(defaultText);
    makePlain(&dialog);
    const ArrowWhileAsking arrow;
    // Cancel gives a null string, and isEmpty() is true for that and for an accepted empty field
    // alike.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

std::optional<QString> QtUserInterface::chooseFolder(QWidget *owner, const QString &prompt,
                                                     const QString &startFolder)
{
    const ArrowWhileAsking arrow;
    const QString folder = QFileDialog::getExistingDirectory(owner, prompt, startFolder);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> QtUserInterface::chooseSaveFile(QWidget *owner, const QString &fileName,
                                                       const QString &filter,
                                                       const QString &startFolder)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets the user name a file that does not exist yet, where the open dialog below
    // demands an existing one.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    // "*.html" takes "Bookmarks.HTML" too, as a user who saved that name expects.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    // The folder is set before the name, so that a bare file name is placed in that folder.
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    const ArrowWhileAsking arrow;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtUserInterface::chooseOpenFile(QWidget *owner, const QString &caption,
                                                       const QString &filter,
                                                       const QString &startFolder)
{
    QFileDialog dialog(owner, caption, startFolder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const ArrowWhileAsking arrow;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool QtUserInterface::openInShell(QWidget *, const QString &path)
{
    return openInDesktop(path);
}

bool QtUserInterface::openUrl(const QUrl &url)
{
    // Qt's offscreen and minimal platforms open nothing; a headless start (a file manager
    // without a display, a test) still has the desktop's opener.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return openWithDesktop(url);
    // Qt's own answers true once xdg-open has started, even when it then finds no browser.
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return runDesktopOpener(url);
    return QDesktopServices::openUrl(url);
}

void QtUserInterface::showAbout(QWidget *owner, const AppIdentity &identity, const QString &text,
                                const QString &dedication)
{
    // The body is rich text, so each value is escaped before it goes in. Passing all four to one
    // arg() call fills the places in a single pass, and a "%2" inside the title is not taken for a
    // placeholder.
    QString body =
        QCoreApplication::translate("QtUserInterface",
                                    "<p><b>%1</b></p><p>Version %2<br>%3</p><p>%4</p>")
            .arg(identity.Title.toHtmlEscaped(), identity.Version.toHtmlEscaped(),
                 identity.CompanyName.toHtmlEscaped(), identity.Description.toHtmlEscaped());
    if (!text.isEmpty())
        body += QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped());
    if (!dedication.isEmpty())
        body += QCoreApplication::translate("QtUserInterface", "<p><i>Dedicated to %1</i></p>")
                    .arg(dedication.toHtmlEscaped());
    const ArrowWhileAsking arrow;
    // The caption takes the title unescaped, because a window title is plain text and would show
    // the entities literally.
    QMessageBox::about(
        owner, QCoreApplication::translate("QtUserInterface", "About %1").arg(identity.Title),
        body);
}
