/*
 * Re-encodes a PNG, JPEG or GIF picture as a square PNG icon. The leading bytes pick the format,
 * the dimensions are checked, and only then are the pixels decoded, scaled and saved. Failing one
 * of these steps gives an empty array.
 */
#include "writers/AvatarImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

QByteArray formatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    return QByteArray();
}

} // namespace

QByteArray avatarIcon(const QByteArray &bytes)
{
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty())
        return QByteArray();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // 1024 x 1024 at four bytes a pixel, and some room.
    reader.setAllocationLimit(8);
    // size() comes before read() so that a picture of 1025 x 10 is refused without decoding its
    // pixels; 1024 x 1024 still passes.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxAvatarPixels ||
        size.height() > kMaxAvatarPixels)
        return QByteArray();
    const QImage image = reader.read();
    if (image.isNull())
        return QByteArray();
    // The aspect ratio is not kept: a 200 x 100 picture is squeezed to 32 x 32.
    const QImage icon =
        image
            .convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32)
            .scaled(kAvatarIconSize, kAvatarIconSize, Qt::IgnoreAspectRatio,
                    Qt::SmoothTransformation);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!icon.save(&out, "png"))
        return QByteArray();
    out.close();
    png.squeeze(); // held for every blog until the write
    return png;
}
