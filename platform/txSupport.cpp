/*
 * Wraps Qt for window icons and placement, folder checks, standard folders, random numbers and the
 * program's font. The functions stand alone, except that programFont takes its size from
 * programFontScale. Loaded icons and the chosen font family stay in function statics for the life
 * of the process.
 */
#include "platform/txSupport.h"

#include "platform/PlatformError.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QLineEdit>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

bool txSetWindowResIconAll(QWidget *window, const QString &resourceName)
{
    // The program and its window get the same icon: read its images once.
    static QHash<QString, QIcon> loaded;
    // An unknown name gets an empty icon here, so a name without images is looked for again on the
    // next call. A size already in the icon is skipped below.
    QIcon &icon = loaded[resourceName];
    for (int size : {16, 32}) {
        const QString file = QStringLiteral(":/icons/%1-%2.png").arg(resourceName).arg(size);
        if (icon.availableSizes().contains(QSize(size, size)) || !QFileInfo::exists(file))
            continue;
        // Named as PNG: otherwise the reader loads every image plugin to ask whether the
        // file is theirs, which took as long as the rest of the icon.
        QImageReader reader(file, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    if (icon.isNull())
        return false;
    if (window)
        window->setWindowIcon(icon);
    else
        QApplication::setWindowIcon(icon);
    return true;
}

bool txCenterFormEx(QWidget *window)
{
    if (!window)
        return false;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QRect area = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size();
    // On a 1920 pixel wide area starting at 0 the centre is 959, so a frame of 800 goes to x =
    // 559. A frame of 2000 goes to -41: nothing keeps an oversized window's corner on the screen.
    window->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
    return true;
}

void txHighlightText(QWidget *field)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
}

bool txIsDirectoryExist(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool txIsFileOrDirectoryExist(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // exists() follows a link to its target, so a link whose target is gone is seen by isSymLink()
    // alone.
    return info.exists() || info.isSymLink();
}

bool txCreateComplexDirectory(const QString &path)
{
    if (path.isEmpty())
        return false;
    // mkpath makes missing parents too, and succeeds when the folder is already there.
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

QString txGetSpecialFolder(int folderId)
{
    QStandardPaths::StandardLocation location;
    switch (folderId) {
    case CSIDL_DESKTOP:
        location = QStandardPaths::DesktopLocation;
        break;
    case CSIDL_APPDATA:
        // The generic location carries no program name: a caller adds its own subfolder.
        location = QStandardPaths::GenericDataLocation;
        break;
    default:
        throw PlatformError(
            QCoreApplication::translate("txSupport", "Unknown special folder %1.").arg(folderId));
    }
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        throw PlatformError(
            QCoreApplication::translate("txSupport", "The special folder %1 is not known.")
                .arg(folderId));
    return QDir::toNativeSeparators(path);
}

int txGetRnd(int lower, int upper)
{
    // The bounds may come in either order. bounded() leaves out its upper end, hence the + 1: 6
    // and 1 give a number from 1 to 6. The larger bound must stay below the largest int.
    if (upper < lower)
        std::swap(lower, upper);
    return QRandomGenerator::global()->bounded(lower, upper + 1);
}

bool txPaintDesktop2(QWidget *dialog)
{
    return dialog != nullptr;
}

QFont programFont()
{
    // The family is searched for once, while the size is worked out on each call and so follows a
    // change of the application's font.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString &candidate :
             {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")}) {
            if (families.contains(candidate, Qt::CaseInsensitive))
                return candidate;
        }
        return QApplication::font().family();
    }();
    QFont font(family);
    font.setPointSizeF(9 * programFontScale());
    return font;
}

qreal programFontScale()
{
    // The desktop's font, as Qt's platform theme reports it; a larger one than the design's
    // 9 pt makes the program's windows grow with it.
    const QFont desktop = QApplication::font();
    // Not positive when the font's size was set in pixels; it is then converted at 96 dots per
    // inch. 16 pixels make 12 points, a scale of 1.33, while 8 points or no known size give 1.
    qreal points = desktop.pointSizeF();
    if (points <= 0 && desktop.pixelSize() > 0)
        points = desktop.pixelSize() * 72.0 / 96.0;
    return points > 9 ? points / 9 : 1.0;
}
