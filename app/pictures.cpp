#include "app/pictures.h"

#include <QImageReader>

#include <future>
#include <vector>

namespace {

// A picture of the program's own, read as the PNG it is: a reader left to guess
// would first load and ask every image plugin on the system at each start.
QImage pngImage(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QPixmap png(const QString &path)
{
    return QPixmap::fromImage(pngImage(path));
}

} // namespace

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

std::vector<QImage> readIconImages()
{
    std::vector<QImage> images;
    for (int size : kIconSizes)
        images.push_back(pngImage(QStringLiteral(":/app/images/quotafon-total-%1.png").arg(size)));
    return images;
}

// The icon's pictures read on a thread of their own while the program starts:
// decoding them takes as long as the rest of the start before the first window.
std::future<std::vector<QImage>> g_iconImages;

} // namespace

void StartReadingProgramIcon()
{
    if (!g_iconImages.valid())
        g_iconImages = std::async(std::launch::async, readIconImages);
}

QIcon ProgramIcon()
{
    static std::vector<QImage> images;
    if (images.empty())
        images = g_iconImages.valid() ? g_iconImages.get() : readIconImages();
    QIcon icon;
    for (const QImage &image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

QPixmap SmallLogoPicture()
{
    return png(QStringLiteral(":/app/images/smalllogo.png"));
}

QPixmap BannerPicture()
{
    return png(QStringLiteral(":/app/images/banner.png"));
}
