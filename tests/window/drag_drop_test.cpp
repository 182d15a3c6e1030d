/*
 * Sends synthetic Qt drag and drop events to the window's widgets and checks what the panes, path
 * boxes, settings, messages and files hold afterwards. SendDrop delivers the enter, move and drop
 * events with a chosen payload, and DropTest writes a source and a destination image before the
 * window opens. The sections cover files dropped from outside, payloads to refuse, lines dragged
 * out as block files, block files imported into the destination, and lines dragged between or
 * within the lists. Where a test loads by button, it presets the path boxes before Open; Command1
 * then loads the source and Command6 the destination.
 */
#include "window/drag_drop.h"

#include "display/messages.h"
#include "image/save_image.h"
#include "support/platform.h"
#include "support/table_cases.h"
#include "window/entry_commands.h"
#include "window/sample_images.h"
#include "window/widget_adapters.h"
#include "window/window_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

namespace tarnwick::test
{
namespace
{

using tarnwick::test::PrintTo;
using Texts = std::vector<std::string>;

struct DropOutcome
{
    bool entered = false;
    bool moved = false;
    bool dropped = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Delivers a whole drag over `at` and the drop, as a file manager or the
// list itself would, then lets the window act on it.
DropOutcome SendDrop(QWidget* target, const QMimeData& data, QPoint at,
                     Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    DropOutcome outcome;
    // The enter event goes first because Qt passes moves and the drop on only to a widget that
    // accepted the enter. Each flag is read after its event was sent, and so is the drop action,
    // which the handler may change.
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    outcome.entered = enter.isAccepted();
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    outcome.moved = move.isAccepted();
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    outcome.dropped = drop.isAccepted();
    outcome.action = drop.dropAction();
    // Work that the drop handler posted to the event queue would otherwise run only after the
    // caller's checks.
    QApplication::processEvents();
    return outcome;
}

std::unique_ptr<QMimeData> Urls(const std::vector<QUrl>& urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(QList<QUrl>(urls.begin(), urls.end()));
    return data;
}

QUrl File(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

// Tests refer to these by row: 0 is ALPHA, 1 is CFG, which a copy refuses, and 2 is BETA.
const std::vector<SlotRecord> kSource = {MakeBlock("ALPHA", 0, 300), MakeBlock("CFG", 2, 64),
                                         MakeBlock("BETA", 1, 200)};
const std::vector<SlotRecord> kDest = {MakeBlock("ONE", 1, 100), MakeBlock("TWO", 0, 50)};

class DropTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        // The base goes first, and the saves directory must exist before the images are written
        // into it.
        WindowTest::SetUp();
        std::filesystem::create_directories(dir.file("saves"));
        WriteImage(src, kSource);
        WriteImage(dest, kDest);
    }
    // Where a drop on the widget lands: a list takes it on its viewport.
    QWidget* Target(const char* name) const
    {
        QWidget* widget = Find<QWidget>(name);
        if (auto* view = qobject_cast<QAbstractItemView*>(widget))
            return view->viewport();
        return widget;
    }
    // In the target's own coordinates, which is what the drag events take.
    QPoint Middle(const char* name) const { return Target(name)->rect().center(); }
    QListWidget& List(const char* name) const { return *Find<QListWidget>(name); }

    std::string src = dir.file("saves/a.sav");
    std::string dest = dir.file("saves/b.sav");
};

// ---- files from a file manager ------------------------------------------------

struct FileDropCase
{
    const char* name;
    const char* target;
    const char* box;
    const char* list;
    const char* pathKey;
};

// Each pane is reached through two targets, its path box and its list, and both must end in the
// same state: the file in the box, its entries in the list and its path stored under the pane's
// key.
const FileDropCase kFileDrops[] = {
    {"OnTheSourceBox", "tSource", "tSource", "slist1", "src"},
    {"OnTheSourceList", "slist1", "tSource", "slist1", "src"},
    {"OnTheDestinationBox", "tDest", "tDest", "slist2", "dest"},
    {"OnTheDestinationList", "slist2", "tDest", "slist2", "dest"},
};

class FileDropTest : public DropTest, public ::testing::WithParamInterface<FileDropCase>
{
};

TEST_P(FileDropTest, LoadsTheFileIntoThatPaneAsACopy)
{
    const FileDropCase& c = GetParam();
    Open();
    const auto data = Urls({File(src)});
    const DropOutcome outcome = SendDrop(Target(c.target), *data, Middle(c.target));
    EXPECT_TRUE(outcome.entered && outcome.moved && outcome.dropped);
    EXPECT_EQ(outcome.action, Qt::CopyAction) << "the file manager must not remove the file";
    EXPECT_EQ(BoxText(c.box), src);
    EXPECT_EQ(Lines(c.list), (Texts{"ALPHA", "CFG", "BETA"}));
    EXPECT_EQ(Setting("sram8", c.pathKey), src);
    const char* other = std::string_view(c.list) == "slist1" ? "slist2" : "slist1";
    EXPECT_TRUE(Lines(other).empty());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(dialog.requests.empty());
}

INSTANTIATE_TEST_SUITE_P(Panes, FileDropTest, ::testing::ValuesIn(kFileDrops), CaseName());

class UnsavedDropTest : public DropTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(UnsavedDropTest, ImageDroppedOnTheDestinationAsksFirst)
{
    PresetPaths(src, dest);
    Open();
    // Loads both panes, then selects ALPHA and copies it with Command3, which leaves the
    // destination with an unsaved edit: ONE, TWO, ALPHA.
    Click("Command1");
    Click("Command6");
    ClickLine("slist1", 0);
    Click("Command3");
    const auto data = Urls({File(src)});

    messages.answers = {Answer::Cancel};
    SendDrop(Target(GetParam()), *data, Middle(GetParam()));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].buttons, Buttons::SaveDiscardCancel);
    EXPECT_EQ(BoxText("tDest"), dest);
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "ALPHA"}));
    EXPECT_TRUE(window->isWindowModified());

    // The same drop with the other answer. The shown messages were not cleared, so the count goes
    // from 1 to 2: after a cancel the question is asked again.
    messages.answers = {Answer::Discard};
    SendDrop(Target(GetParam()), *data, Middle(GetParam()));
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(BoxText("tDest"), src);
    EXPECT_EQ(Lines("slist2"), (Texts{"ALPHA", "CFG", "BETA"}));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(ReadAll(dest), BuildImage(PaneOf(kDest))) << "discarded, not saved";
}

INSTANTIATE_TEST_SUITE_P(Targets, UnsavedDropTest, ::testing::Values("tDest", "slist2"),
                         [](const auto& row) { return std::string(row.param); });

TEST_F(DropTest, SeveralFilesTakeTheFirstAndNameTheRest)
{
    Open();
    const QUrl web(QStringLiteral("https://example.org/saves/c.sav"));
    // dest comes first and is the one opened. The second local file and the web address are left
    // out for different reasons, so they are reported in two messages.
    const auto data = Urls({File(dest), File(src), web});
    SendDrop(Target("slist2"), *data, Middle("slist2"));
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO"}));
    EXPECT_EQ(BoxText("tDest"), dest);
    EXPECT_TRUE(Lines("slist1").empty());
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "A pane holds one image at a time, so only \"" + dest +
                                          "\" was taken. \"" + src + "\" was not opened.");
    EXPECT_EQ(messages.shown[1].text,
              std::string("Only files on this computer can be opened. "
                          "\"https://example.org/saves/c.sav\" was not opened."));
}

TEST_F(DropTest, WebAddressAloneIsRefusedWithAMessage)
{
    PresetPaths(src, "");
    Open();
    // With no local file in the drop nothing is loaded, and the preset path stays in the box. Both
    // addresses share one sentence.
    const auto data = Urls({QUrl(QStringLiteral("https://example.org/a.sav")),
                            QUrl(QStringLiteral("ftp://example.org/b.sav"))});
    SendDrop(Target("tSource"), *data, Middle("tSource"));
    EXPECT_EQ(BoxText("tSource"), src);
    EXPECT_TRUE(Lines("slist1").empty());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              std::string("Only files on this computer can be opened. "
                          "\"https://example.org/a.sav\" and \"ftp://example.org/b.sav\" were "
                          "not opened."));
}

TEST_F(DropTest, MissingFileIsNamed)
{
    Open();
    const std::string gone = dir.file("saves/gone.sav");
    const auto data = Urls({File(gone)});
    SendDrop(Target("slist1"), *data, Middle("slist1"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Could not open \"" + gone + "\": the file does not exist. Nothing was loaded.");
    EXPECT_EQ(BoxText("tSource"), "");
    EXPECT_TRUE(dialog.requests.empty());
}

TEST_F(DropTest, FileWhoseNameIsNotUtf8IsLoadedByItsBytes)
{
    if (kWindows)
        GTEST_SKIP() << kNoRawArguments;
    const std::string odd = dir.file("saves/Caf\xE9.sav");
    const std::string other = dir.file("saves/\xFF.sav");
    WriteImage(odd, kSource);
    Open();
    // File() goes through fromStdString, which reads the bytes as UTF-8 and would lose the lone
    // 0xE9 and 0xFF. Percent-encoding the raw bytes keeps them: 0xE9 becomes %E9.
    const auto url = [](const std::string& path) {
        return QUrl::fromEncoded("file://" +
                                 QByteArray::fromStdString(path).toPercentEncoding("/"));
    };
    // other is not written to disk. Only the first file is opened, so the second needs nothing but
    // a name.
    const auto data = Urls({url(odd), url(other)});
    SendDrop(Target("slist1"), *data, Middle("slist1"));
    EXPECT_EQ(Lines("slist1"), (Texts{"ALPHA", "CFG", "BETA"}));
    EXPECT_EQ(Setting("sram8", "src"), odd);
    // Named in the message as the command line names them.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "A pane holds one image at a time, so only \"" +
                                          dir.file("saves/Caf\\xE9.sav") + "\" was taken. \"" +
                                          dir.file("saves/\\xFF.sav") + "\" was not opened.");
}

// ---- everything else is refused ----------------------------------------------

class RefusedDropTest;

// data takes the fixture because a dragged line can only be built from a filled list.
// RefusedDropTest is declared ahead since it in turn takes this struct as its parameter type.
struct RefusedCase
{
    const char* name;
    const char* target;
    // The data, made once the window is up.
    std::function<std::unique_ptr<QMimeData>(RefusedDropTest& t)> data;
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
};

// The payload looks like a path but is carried as text, without a URL, so no target may treat it
// as a file.
std::unique_ptr<QMimeData> Text()
{
    auto data = std::make_unique<QMimeData>();
    data->setText(QStringLiteral("/etc/passwd"));
    return data;
}

class RefusedDropTest : public DropTest, public ::testing::WithParamInterface<RefusedCase>
{
  public:
    // What a drag of the line carries, its block file included.
    std::unique_ptr<QMimeData> LineOf(const char* list, int row)
    {
        // DragData returns a raw pointer, which the unique_ptr takes over. The cast is unchecked
        // and relies on both lists being EntryList objects.
        return std::unique_ptr<QMimeData>(static_cast<EntryList&>(List(list)).DragData(row));
    }
    std::unique_ptr<QMimeData> FileUrl() { return Urls({File(src)}); }
};

// Lines carry a block file URL too, so the rows with LineOf also show that a line of this window
// isn't taken for a dropped file: on the source list, the details or the path box it is refused
// outright. In FileOfferedOnlyToMove the target and the file would do; what is missing is the copy
// action among those offered.
const RefusedCase kRefused[] = {
    {"TextOnTheSourceBox", "tSource", [](RefusedDropTest&) { return Text(); }},
    {"TextOnTheDestinationBox", "tDest", [](RefusedDropTest&) { return Text(); }},
    {"TextOnTheDestinationList", "slist2", [](RefusedDropTest&) { return Text(); }},
    {"SourceLineOnTheSourceList", "slist1",
     [](RefusedDropTest& t) { return t.LineOf("slist1", 0); }},
    {"DestinationLineOnTheSourceList", "slist1",
     [](RefusedDropTest& t) { return t.LineOf("slist2", 0); }},
    {"SourceLineOnTheDestinationDetails", "List3",
     [](RefusedDropTest& t) { return t.LineOf("slist1", 0); }},
    {"SourceLineOnTheDestinationBox", "tDest",
     [](RefusedDropTest& t) { return t.LineOf("slist1", 0); }},
    {"FileOnTheSourceDetails", "List2", [](RefusedDropTest& t) { return t.FileUrl(); }},
    {"LineOfAnotherCopyOfTheProgram", "slist2",
     [](RefusedDropTest&)
     {
         auto data = std::make_unique<QMimeData>();
         data->setData(QString::fromUtf8(kEntryMimeType), "1 deadbeef 0");
         return data;
     }},
    {"FileOfferedOnlyToMove", "slist2", [](RefusedDropTest& t) { return t.FileUrl(); },
     Qt::MoveAction},
};

TEST_P(RefusedDropTest, ChangesNothing)
{
    const RefusedCase& c = GetParam();
    PresetPaths(src, dest);
    Open();
    Click("Command1");
    Click("Command6");
    // Built after both loads, because LineOf reads the lists. The refusal has to come with the
    // enter and move events already, not just with the drop.
    const std::unique_ptr<QMimeData> data = c.data(*this);
    const DropOutcome outcome = SendDrop(Target(c.target), *data, Middle(c.target), c.actions);
    EXPECT_FALSE(outcome.entered || outcome.moved || outcome.dropped);
    EXPECT_EQ(BoxText("tSource"), src);
    EXPECT_EQ(BoxText("tDest"), dest);
    EXPECT_EQ(Lines("slist1"), (Texts{"ALPHA", "CFG", "BETA"}));
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO"}));
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Drops, RefusedDropTest, ::testing::ValuesIn(kRefused), CaseName());

// ---- a line dragged out of the window ----------------------------------------

struct DragOutCase
{
    const char* name;
    const char* list;
    int row;
    const char* image;
};

const DragOutCase kDragsOut[] = {
    {"FromTheSource", "slist1", 2, "saves/a.sav"},
    {"FromTheDestination", "slist2", 0, "saves/b.sav"},
};

class DragOutTest : public DropTest, public ::testing::WithParamInterface<DragOutCase>
{
};

TEST_P(DragOutTest, LeavesTheEntrysBlockFileBesideTheProgramsOwnFormat)
{
    const DragOutCase& c = GetParam();
    PresetPaths(src, dest);
    Open();
    Click("Command1");
    Click("Command6");
    const std::unique_ptr<QMimeData> data(static_cast<EntryList&>(List(c.list)).DragData(c.row));
    // The same data serves two readers: DraggedLines gets the row back from the program's own
    // format, while other programs see one local file URL.
    EXPECT_EQ(DraggedLines(*data, List(c.list)), std::vector<int>{c.row});
    ASSERT_EQ(data->urls().size(), 1);
    const QUrl url = data->urls().front();
    ASSERT_TRUE(url.isLocalFile());
    const std::string file = url.toLocalFile().toStdString();
    const PaneSlots entries = PaneOf(std::string_view(c.list) == "slist1" ? kSource : kDest);
    const SlotRecord& entry = entries[static_cast<std::size_t>(c.row)];
    EXPECT_EQ(std::filesystem::path(file).filename().string(), BlockFileName(entry.header, c.row));
    const std::vector<std::uint8_t> image = ReadAll(dir.file(c.image));
    const std::vector<std::uint8_t> block = BlockBytes(entry);
    EXPECT_EQ(ReadAll(file), block);
    // Searching the whole image avoids working out where the entry lies in it. Finding the block's
    // bytes in one piece shows that header and body are exported as the image stores them.
    EXPECT_NE(std::search(image.begin(), image.end(), block.begin(), block.end()), image.end())
        << "the bytes the image holds for it";
}

INSTANTIATE_TEST_SUITE_P(Drags, DragOutTest, ::testing::ValuesIn(kDragsOut), CaseName());

TEST_F(DropTest, EachDragWritesAFileOfItsOwn)
{
    PresetPaths(src, dest);
    Open();
    Click("Command1");
    auto& list = static_cast<EntryList&>(List("slist1"));
    // The URLs must differ even though both drags are of the same entry. The first file is read
    // after the second drag, which must not have removed it.
    const std::unique_ptr<QMimeData> first(list.DragData(0));
    const std::unique_ptr<QMimeData> second(list.DragData(0));
    EXPECT_NE(first->urls(), second->urls());
    EXPECT_EQ(ReadAll(first->urls().front().toLocalFile().toStdString()), BlockBytes(kSource[0]));
}

// ---- block files dropped on the destination -------------------------------------

class BlockDropTest : public DropTest
{
  protected:
    void SetUp() override
    {
        DropTest::SetUp();
        WriteAll(first, BlockBytes(MakeBlock("FIRST", 0, 30)));
        WriteAll(second, BlockBytes(MakeBlock("SECOND", 1, 60)));
        PresetPaths(src, dest);
        Open();
        Click("Command6");
    }
    void Drop(const std::vector<QUrl>& urls)
    {
        const auto data = Urls(urls);
        SendDrop(Target("slist2"), *data, Middle("slist2"));
    }

    std::string first = dir.file("first.blk");
    std::string second = dir.file("second.dat"); // a block file by its bytes
};

TEST_F(BlockDropTest, AreImportedInTheirOrder)
{
    // Passed second before first, so the result shows that the order of the drop counts and not
    // that of the names.
    Drop({File(second), File(first)});
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "SECOND", "FIRST"}));
    EXPECT_EQ(BoxText("tDest"), dest);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Imported 2 entries into the Destination.");
}

TEST_F(BlockDropTest, AMixImportsTheBlockFilesAndNamesTheRestInOneMessage)
{
    const std::string notes = dir.file("notes.txt");
    WriteText(notes, "hello");
    const QUrl web(QStringLiteral("https://example.org/x.blk"));
    // A block file among the URLs turns the whole drop into an import. The image is then not
    // opened, though alone it would be, and the three items left out share one message with a
    // reason for each.
    Drop({File(src), File(first), File(notes), web});
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "FIRST"}));
    EXPECT_EQ(BoxText("tDest"), dest) << "the image was not opened";
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "Imported 1 entry into the Destination.");
    EXPECT_EQ(messages.shown[1].text,
              "Only block files are imported from a drop of block files, so " + Quoted(src) +
                  " (an image; drop it alone to open it), " + Quoted(notes) +
                  " (not a block file) and \"https://example.org/x.blk\" (not a block file) "
                  "were not taken.");
}

TEST_F(BlockDropTest, ADamagedBlockFileIsRefusedByNameAndNothingIsImported)
{
    const std::string cut = dir.file("cut.blk");
    std::vector<std::uint8_t> bytes = BlockBytes(MakeBlock("CUT", 0, 30));
    // The block is 48 header bytes plus 30 of body, 78 in all, and the header still says so after
    // the cut to 60. first is whole and comes earlier in the drop, yet it isn't imported either:
    // the drop is all or nothing.
    bytes.resize(60);
    WriteAll(cut, bytes);
    Drop({File(first), File(cut)});
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO"}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Could not import " + Quoted(cut) +
                  ": it is not one whole block, since its header gives a size of 78 bytes but "
                  "the file holds 60. Nothing was imported.");
}

TEST_F(BlockDropTest, ALineOfAnotherWindowBringsItsBlockFile)
{
    // Another window of the program: its line is not this window's to copy,
    // but its block file is a file like any other.
    FrmSS8Setup setup{QStringLiteral("Tarnwick"), &messages, &dialog, {}, {}, nullptr, {}};
    // The second window lives in the same process and shares the scripted message box and dialog.
    // OpenFiles fills its source list without a drop.
    FrmSS8 other(setup);
    auto* otherSource = other.findChild<QListWidget*>(QStringLiteral("slist1"));
    other.OpenFiles(Pane::Source, {src});
    const std::unique_ptr<QMimeData> data(static_cast<EntryList*>(otherSource)->DragData(0));
    SendDrop(Target("slist2"), *data, Middle("slist2"));
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "ALPHA"}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Imported 1 entry into the Destination.");
}

// ---- a source line dragged onto the destination --------------------------------

struct CopyDragCase
{
    const char* name;
    int destEntries; // of the 40 in the full destination image
    int line;        // dragged from the source
    Texts destAfterStart;
    const char* message; // nullptr: none
};

// Only the leading lines are listed, so the full case needs just three of its 40 titles. Without a
// message the count must grow by one, 2 + 1 = 3; with one it must stay.
const CopyDragCase kCopyDrags[] = {
    {"CopiesTheLine", 2, 2, {"D0", "D1", "BETA"}, nullptr},
    {"FullDestinationRefuses", 40, 0, {"D0", "D1", "D2"}, kLimitMessage},
    {"CfgRefuses", 2, 1, {"D0", "D1"}, kCfgMessage},
};

class CopyDragTest : public DropTest, public ::testing::WithParamInterface<CopyDragCase>
{
};

TEST_P(CopyDragTest, CopiesAsTheCopyButtonDoes)
{
    const CopyDragCase& c = GetParam();
    // Even 40 entries of 16 bytes, with their 48-byte headers, take only 40 x 64 = 2560 bytes, so
    // it is the limit on entries that refuses the copy and not the space.
    std::vector<SlotRecord> destEntries;
    for (int i = 0; i < c.destEntries; ++i)
        destEntries.push_back(MakeBlock("D" + std::to_string(i), 1, 16));
    WriteImage(dest, destEntries);
    PresetPaths(src, dest);
    Open();
    Click("Command1");
    Click("Command6");
    ClickLine("slist1", c.line); // the press that starts the drag
    const std::unique_ptr<QMimeData> data(EntryDragData(List("slist1"), c.line));
    const DropOutcome outcome = SendDrop(Target("slist2"), *data, Middle("slist2"));
    EXPECT_TRUE(outcome.dropped);
    EXPECT_EQ(outcome.action, Qt::CopyAction);

    const Texts after = Lines("slist2");
    // Guards the iterator arithmetic below: with a shorter list the range would end past
    // after.end().
    ASSERT_GE(after.size(), c.destAfterStart.size());
    EXPECT_EQ(Texts(after.begin(), after.begin() + static_cast<long>(c.destAfterStart.size())),
              c.destAfterStart);
    EXPECT_EQ(after.size(),
              static_cast<std::size_t>(c.destEntries) + (c.message == nullptr ? 1 : 0));
    EXPECT_EQ(Lines("slist1"), (Texts{"ALPHA", "CFG", "BETA"})) << "the source keeps its line";
    if (c.message == nullptr)
    {
        EXPECT_TRUE(messages.shown.empty());
    }
    else
    {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Drags, CopyDragTest, ::testing::ValuesIn(kCopyDrags), CaseName());

TEST_F(DropTest, SourceLineDraggedWithoutItsClickIsSelectedFirst)
{
    PresetPaths(src, dest);
    Open();
    Click("Command1");
    Click("Command6");
    ClickLine("slist1", 0);
    const std::unique_ptr<QMimeData> data(EntryDragData(List("slist1"), 2));
    SendDrop(Target("slist2"), *data, Middle("slist2"));
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "BETA"}));
    EXPECT_EQ(Selected("slist1"), 2);
    EXPECT_EQ(Line("List2", 0), "Title: BETA");
}

// ---- a destination line dragged within its list -----------------------------------

enum class Where
{
    UpperHalf, // of line row
    LowerHalf,
    BelowTheLines,
};

struct MoveCase
{
    const char* name;
    int from;
    int row;
    Where where;
    Texts after;
    int selected;
};

const MoveCase kMoves[] = {
    {"ToTheTop", 3, 0, Where::UpperHalf, {"D", "A", "B", "C", "E"}, 0},
    {"DownToTheMiddle", 0, 2, Where::LowerHalf, {"B", "C", "A", "D", "E"}, 2},
    {"UpToTheMiddle", 4, 1, Where::LowerHalf, {"A", "B", "E", "C", "D"}, 2},
    {"ToTheEnd", 1, 0, Where::BelowTheLines, {"A", "C", "D", "E", "B"}, 4},
    {"OntoItself", 2, 2, Where::UpperHalf, {"A", "B", "C", "D", "E"}, 2},
};

class MoveDragTest : public DropTest, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(MoveDragTest, MovesTheLineAsUpAndDownWould)
{
    const MoveCase& c = GetParam();
    WriteImage(dest, {MakeBlock("A", 1, 10), MakeBlock("B", 1, 20), MakeBlock("C", 0, 30),
                      MakeBlock("D", 1, 40), MakeBlock("E", 0, 50)});
    PresetPaths("", dest);
    Open();
    Click("Command6");
    QListWidget& list = List("slist2");
    ClickLine("slist2", c.from);
    // Read before the drop, after which another entry may be on this row.
    const std::string moved = Line("slist2", c.from);

    // Three pixels above the bottom of the list, which is below its five lines as long as the view
    // is tall enough for them. The other two cases aim one pixel inside the row's top or bottom
    // edge.
    QPoint at(10, list.viewport()->height() - 3);
    if (c.where != Where::BelowTheLines)
    {
        const QRect line = list.visualItemRect(list.item(c.row));
        at = QPoint(10, c.where == Where::UpperHalf ? line.top() + 1 : line.bottom() - 1);
    }
    const std::unique_ptr<QMimeData> data(EntryDragData(list, c.from));
    const DropOutcome outcome = SendDrop(list.viewport(), *data, at);
    EXPECT_TRUE(outcome.dropped);
    // Reported as a copy although the line moves: in Qt a move action tells the drag's source to
    // remove its original, and here the window has already put the line in its new place.
    EXPECT_EQ(outcome.action, Qt::CopyAction);
    EXPECT_EQ(Lines("slist2"), c.after);
    EXPECT_EQ(Selected("slist2"), c.selected);
    EXPECT_EQ(Line("List3", 0), "Title: " + moved);
    EXPECT_EQ(Lines("List3").size(), 5u);
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Drops, MoveDragTest, ::testing::ValuesIn(kMoves), CaseName());

} // namespace
} // namespace tarnwick::test
