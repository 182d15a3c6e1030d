// The window icon is compiled in as pixels: each size must be the artwork's
// rendering at that size, colours and transparency included.
#include "window/frm_ss8.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace tarnwick::test
{
namespace
{

TEST(WindowIconTest, EachSizeIsTheRenderedArtwork)
{
    const QIcon icon = EmbeddedIcon();
    for (const int size : {32, 64})
    {
        const QString png = QStringLiteral(TARNWICK_ICON_PNG_DIR "/tarnwick-%1.png").arg(size);
        // Compared premultiplied, as a pixmap keeps them.
        const QImage expected = QImage(png).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(expected.isNull()) << png.toStdString();
        const QImage shown = icon.pixmap(QSize(size, size))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown, expected) << size << " px";
    }
}

} // namespace
} // namespace tarnwick::test
