#include "writers/FileOutput.h"

#include "common/MessageBoxes.h"
#include "common/TextFile.h"
#include "common/UserInterface.h"
#include "platform/PlatformError.h"
#include "writers/Outputs.h"
#include "writers/WriteStop.h"

bool writeFileOutput(const OutputInfo &output, const CLinkGroup &root,
                     const std::function<QString()> &fileName, const MessageBoxes &boxes,
                     const ShouldStop &shouldStop)
{
    Q_ASSERT(output.isFile());
    const FileBytes made = output.fileBytes(root, shouldStop);
    // A stop is looked for between the pieces the writer hands on, and once more before the
    // old file is replaced.
    WriteStopPoll stop(shouldStop);
    const FileBytes bytes = [&made,
                             &stop](const std::function<void(const char *, qsizetype)> &put) {
        made([&put, &stop](const char *data, qsizetype size) {
            put(data, size);
            stop.between();
        });
    };
    // The top level and the blogs' groups: the links a user counts.
    int links = int(root.Links.size());
    for (const CLinkGroup &group : root.SubGroups)
        links += int(group.Links.size());
    boxes.feedback().reportProgress(output.text(output.progress).arg(links));
    // The file is written in pieces of bytes, not of links: it counts whole.
    boxes.feedback().reportCount(0, links);

    QString path;
    for (;;) {
        path = fileName();
        try {
            TextFile::writeAll(path, bytes, TextFile::Access::Default, [&stop] { stop.now(); });
            break;
        } catch (const WriteStopped &) {
            return false; // the old file stays as it was
        } catch (const PlatformError &error) {
            const int answer =
                boxes.error(pathMessage(path, output.text(output.cantSave)), error.detail(),
                            MsgStyle::Critical | MsgStyle::RetryCancel);
            if (answer != MsgResult::Retry)
                return false;
        }
    }

    boxes.feedback().reportCount(links, links);
    boxes.feedback().endWork();
    const QString created =
        pathMessage(path, output.text(output.created) + boxes.runNotes() +
                              QStringLiteral("\r\n\r\n") + output.text(output.openQuestion));
    if (boxes.plain(created, MsgStyle::Information | MsgStyle::OkCancel) != MsgResult::Ok)
        return true;

    path = fileName();
    bool opened = false;
    try {
        opened = boxes.ui().openInShell(boxes.owner(), path);
    } catch (const PlatformError &) {
        // Counts as not opened: the user still learns where the file is.
    }
    if (!opened)
        boxes.plain(pathMessage(path, output.text(output.cantOpen)),
                    MsgStyle::Critical | MsgStyle::OkOnly);
    return true;
}
