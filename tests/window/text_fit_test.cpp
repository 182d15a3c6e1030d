// Every text the window shows fits its control, measured with the font the
// control really uses against the room the control leaves for it. Registered
// once at scale 1 and once at QT_SCALE_FACTOR=2.
#include "window/window_fixture.h"

#include "display/details.h"
#include "display/listing.h"
#include "window/sample_images.h"
#include "window/widget_adapters.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace tarnwick::test
{
namespace
{

// Full 32-character titles as a game writes them: ordinary words, once in
// mixed case and once in capitals, the wider of the two.
constexpr const char* kTitles[] = {"Quest of Lore - Castle of Ages 1",
                                   "QUEST OF LORE - CASTLE OF AGES 1"};

// The frames' captions start 120 twips in from the frame's left edge.
constexpr int kCaptionInset = 8;

// Width starts at -1 so that even an empty line, 0 px wide, replaces it; with no lines at all it
// stays -1.
struct Widest
{
    QString text;
    int width = -1;
};

Widest WidestOf(const QFont& font, const QStringList& lines)
{
    // Widths come from the font's own metrics, since the line with most characters need not be the
    // widest. On a tie the earlier line is kept.
    const QFontMetrics metrics(font);
    Widest widest;
    for (const QString& line : lines)
        if (metrics.horizontalAdvance(line) > widest.width)
            widest = {line, metrics.horizontalAdvance(line)};
    return widest;
}

// Checks the widest line against the room and says by how much it fits.
void ExpectFits(const QString& control, const QFont& font, const QStringList& lines, int room)
{
    // EXPECT rather than ASSERT, so one text that is too wide doesn't stop the controls after it
    // from being measured. The printed line appears on success too, and its margin goes negative
    // on a failure: 105 px in 100 px gives -5.
    const Widest widest = WidestOf(font, lines);
    EXPECT_LE(widest.width, room) << control.toStdString() << ": \"" << widest.text.toStdString()
                                  << "\" is " << widest.width << " px wide in " << room << " px";
    std::printf("[ fit      ] %-10s %3d of %3d px, margin %3d: \"%s\"\n", qPrintable(control),
                widest.width, room, room - widest.width, qPrintable(widest.text));
}

// The room for a line of a list: the viewport less the item's text margins.
int ListRoom(const QListWidget& list)
{
    // Qt's item views pad text by the focus frame margin plus one pixel on each side, so a margin
    // of 2 takes 2 * 3 = 6 px off the viewport. The viewport is already narrower by a visible
    // vertical scroll bar, so fill the list before calling this.
    const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    return list.viewport()->width() - 2 * margin;
}

// Lays the items out at once and then runs the pending events, so that the scroll bars' visibility
// and ranges and the viewport's width belong to the new lines when the caller measures them.
void Fill(QListWidget& list, const QStringList& lines)
{
    list.clear();
    list.addItems(lines);
    list.doItemsLayout();
    QApplication::processEvents();
}

QString Text(const std::string& bytes)
{
    return QString::fromStdString(bytes);
}

// An entry whose every detail line is as wide as its field allows.
SlotRecord WidestEntry(std::int32_t frames)
{
    // The minimum is used because its sign makes it the longest number of its type: -32768 has six
    // characters against five for 32767, and INT32_MIN has eleven. The caller chooses frames, so
    // that both ends of its range get tried.
    SlotRecord r = MakeBlock(kTitles[1], 0, 32767);
    r.header.size = INT16_MIN;
    r.header.type = INT16_MIN;
    r.header.frames = frames;
    r.header.checksum = INT32_MIN;
    return r;
}

QStringList ShownDetailLines(const SlotRecord& entry)
{
    QStringList lines;
    for (const std::string& line : DetailLines(entry))
        lines << Text(line);
    return lines;
}

// A destination whose entries' sizes add up to used bytes.
SlotTable DestinationOf(std::int32_t used)
{
    // The size field is 16 bits wide, so used is dealt out over consecutive slots in pieces of at
    // most 32767. For 57340 that gives 32767 and 24573; for 131072 it gives four full pieces and
    // one of 4. With 0 the table stays as constructed.
    SlotTable table;
    for (int slot = 0; used > 0; ++slot)
    {
        const std::int32_t size = std::min<std::int32_t>(used, INT16_MAX);
        table.slot(Pane::Destination, slot) = MakeBlock("SAVE", 1, 0);
        // The cast loses nothing, as size was capped at INT16_MAX above.
        table.slot(Pane::Destination, slot).header.size = static_cast<std::int16_t>(size);
        used -= size;
    }
    return table;
}

QStringList StatsLines(std::int32_t used)
{
    // The statistics text separates its lines with CR LF, while the label shows them separated by
    // LF alone; splitting here lets the tests compare line by line.
    return Text(DestStatsText(DestinationOf(used))).split(QStringLiteral("\r\n"));
}

class TextFitTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        // The base class must go first: it sets the environment variables through which the window
        // opened next finds its settings.
        WindowTest::SetUp();
        Open();
    }
};

TEST_F(TextFitTest, ButtonCaptionsFitInsideTheirBevels)
{
    // Command4 reads "Close" when hosted, "Exit" when standalone.
    for (QPushButton* button : window->findChildren<QPushButton*>())
    {
        QStyleOptionButton option;
        // initFrom takes over the widget's rectangle, state and font metrics but knows nothing of
        // a button's caption, which is therefore set by hand. The style then answers with the area
        // it leaves inside the bevel.
        option.initFrom(button);
        option.text = button->text();
        const QRect inside =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        QStringList captions{button->text()};
        // Both captions are measured whichever one the button has in this run, because they share
        // the same room.
        if (button->objectName() == QStringLiteral("Command4"))
            captions << QStringLiteral("Close");
        ExpectFits(button->objectName(), button->font(), captions, inside.width());
    }
}

TEST_F(TextFitTest, FrameCaptionsFitTheirBorders)
{
    for (const char* name : {"Frame1", "Frame2"})
    {
        // The inset is taken off both ends, so a frame 200 px wide leaves 184 px for its caption.
        auto* frame = Find<QGroupBox>(name);
        ExpectFits(frame->objectName(), frame->font(), {frame->title()},
                   frame->width() - 2 * kCaptionInset);
    }
}

TEST_F(TextFitTest, Label1CaptionFitsAboveTheStatistics)
{
    auto* label1 = Find<QLabel>("Label1");
    auto* stats = Find<QLabel>("ldeststats");
    const QFontMetrics metrics(label1->font());
    // A negative indent means that Qt chooses one; half the width of an "x" is what QLabel takes
    // for a framed label.
    const int indent =
        label1->indent() >= 0 ? label1->indent() : metrics.horizontalAdvance(QLatin1Char('x')) / 2;
    ExpectFits(label1->objectName(), label1->font(), {label1->text()},
               label1->contentsRect().width() - 2 * label1->margin() - indent);
    // Adds up where the caption's line ends, counted from the top, and requires the statistics to
    // start no higher. Both y values are relative to a parent, so the two labels must share one
    // for this to hold.
    EXPECT_LE(label1->y() + label1->contentsRect().top() + label1->margin() + metrics.height(),
              stats->y())
        << "ldeststats, in front, covers the caption";
}

TEST_F(TextFitTest, FullTitlesFitTheEntryListsWhenTheyScroll)
{
    for (const char* name : {"slist1", "slist2"})
    {
        auto* list = Find<QListWidget>(name);
        for (const char* title : kTitles)
        {
            // Forty copies make the list scroll, which is the narrowest case: the vertical scroll
            // bar takes its width from the viewport. Without it the room measured below would be
            // too generous, hence the ASSERT.
            Fill(*list, QStringList(40, QString::fromUtf8(title)));
            ASSERT_TRUE(list->verticalScrollBar()->isVisible()) << name << " holds 40 lines";
            ExpectFits(list->objectName(), list->font(), {QString::fromUtf8(title)},
                       ListRoom(*list));
            // A maximum of 0 means the list itself found nothing to scroll sideways, which checks
            // the computed room against Qt's own layout.
            EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << name << ": " << title;
        }
    }
}

TEST_F(TextFitTest, WidestDetailLinesFitAndAllFiveShow)
{
    for (const char* name : {"List2", "List3"})
    {
        auto* list = Find<QListWidget>(name);
        for (std::int32_t frames : {INT32_MIN, INT32_MAX})
        {
            const QStringList lines = ShownDetailLines(WidestEntry(frames));
            ASSERT_EQ(lines.size(), 5);
            Fill(*list, lines);
            ExpectFits(list->objectName(), list->font(), lines, ListRoom(*list));
            EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << name;
            // A vertical range of 0 means no row is left below the visible part.
            EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << name << " shows all five lines";
        }
    }
}

// The statistics of a destination up to twice the image's size, the
// widest of each line among them.
TEST_F(TextFitTest, StatisticsUpToTwiceTheImageFitWhole)
{
    auto* stats = Find<QLabel>("ldeststats");
    LabelCaption caption(stats);
    QStringList widest;
    for (std::int32_t used : {0, 57340, 99999, 131072})
    {
        const QStringList lines = StatsLines(used);
        widest << lines;
        // The label must show exactly the lines computed above, and an empty tooltip shows that
        // none was shortened.
        caption.SetCaption(DestStatsText(DestinationOf(used)));
        EXPECT_EQ(stats->text(), lines.join(QLatin1Char('\n'))) << "used " << used;
        EXPECT_TRUE(stats->toolTip().isEmpty()) << "used " << used;
    }
    // These two make sure the samples really include the long lines the fit check relies on. They
    // belong to 131072 used: 131072 - 73732 = 57340, the second amount tried.
    ASSERT_TRUE(widest.contains(QStringLiteral("Used Space=131072 (213%)")));
    ASSERT_TRUE(widest.contains(QStringLiteral("Free Space=-73732bytes")));
    ExpectFits(stats->objectName(), stats->font(), widest, stats->contentsRect().width());
    // The width check says nothing about height, so three lines at the font's line spacing must
    // also fit from top to bottom.
    EXPECT_LE(3 * QFontMetrics(stats->font()).lineSpacing(), stats->contentsRect().height());
}

TEST_F(TextFitTest, StatisticsBeyondThatAreCutShortWithTheWholeTextAsTooltip)
{
    auto* stats = Find<QLabel>("ldeststats");
    LabelCaption caption(stats);
    // Forty full entries, 1310680 bytes in all, push the second line beyond the label's width.
    const std::string full = DestStatsText(DestinationOf(40 * INT16_MAX));
    caption.SetCaption(full);

    // The caption object hands back the text as it was set, CR LF included, although the label
    // shows a shortened one.
    EXPECT_EQ(caption.Caption(), full);
    const QString whole = Text(full).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(stats->toolTip(), whole);
    EXPECT_EQ(stats->accessibleName(), whole) << "a screen reader reads the whole figures";
    const QStringList shown = stats->text().split(QLatin1Char('\n'));
    // Stops here on any other count, since the checks below index the second and third line.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[1].endsWith(QChar(0x2026))) << shown[1].toStdString();
    EXPECT_EQ(shown[2], whole.split(QLatin1Char('\n'))[2]) << "a line that fits stays whole";
    // The shortened line has to fit with its ellipsis included.
    ExpectFits(stats->objectName(), stats->font(), shown, stats->contentsRect().width());

    // Sets a short text through the same object, so anything left over from the long one would
    // show up.
    caption.SetCaption(DestStatsText(DestinationOf(0)));
    EXPECT_TRUE(stats->toolTip().isEmpty()) << "a caption that fits again drops the tooltip";
    EXPECT_TRUE(stats->accessibleName().isEmpty());
}

} // namespace
} // namespace tarnwick::test
