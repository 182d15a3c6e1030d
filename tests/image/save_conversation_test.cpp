#include "image/save_conversation.h"
#include "support/outcome_ends.h"

#include "image/image_bytes.h"
#include "support/platform.h"
#include "support/step_file_system.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <functional>

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;
using namespace tarnwick::test::image;
using Kinds = std::vector<SaveQuestionKind>;
using Bytes = std::vector<std::uint8_t>;

const SlotRecord kA = BlockEntry(60, 0, "A");
const SlotRecord kB = BlockEntry(70, 1, "B");
// Ends the chain: a save state with no body.
const SlotRecord kStop = Entry(48, 0, "STOP");

struct CheckCase
{
    const char* name;
    std::vector<SlotRecord> entries;
    SaveRefusal refusal;
    int line;
};

std::vector<CheckCase> CheckCases()
{
    const SlotRecord big = BlockEntry(32000, 0, "BIG");
    return {
        {"Empty", {}, SaveRefusal::None, -1},
        {"Fine", {kA, kB}, SaveRefusal::None, -1},
        {"ChainEndsLast", {kA, kStop}, SaveRefusal::None, -1},
        {"ChainEndsBeforeOthers", {kA, kStop, kB}, SaveRefusal::HidesEntries, 1},
        {"TooLargeComesFirst", {kStop, big, big, big}, SaveRefusal::TooLarge, 0},
    };
}

class CheckSaveTest : public testing::TestWithParam<CheckCase>
{
};

TEST_P(CheckSaveTest, RefusesInOrder)
{
    const SaveCheck check = CheckSave(PaneOf(GetParam().entries));
    EXPECT_EQ(check.refusal, GetParam().refusal);
    EXPECT_EQ(check.hidden.line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Pane, CheckSaveTest, testing::ValuesIn(CheckCases()), test::CaseName());

// Records every question, answers Yes unless told which to answer No, and
// can act while a question is open, as a user who takes their time.
class ScriptedAnswers : public SaveAnswers
{
  public:
    bool Ask(const SaveQuestion& question) override
    {
        asked.push_back(question.kind());
        if (whileAsked)
            whileAsked(question);
        return !no || *no != question.kind();
    }

    Kinds asked;
    std::optional<SaveQuestionKind> no;
    std::function<void(const SaveQuestion&)> whileAsked;
};

class ConversationTest : public testing::Test
{
  protected:
    ReplaceOutcome Run(const PaneSlots& slots)
    {
        SaveRequest request(slots, image, place);
        request.loaded = loaded ? &*loaded : nullptr;
        request.zeroFilled = zeroFilled;
        request.otherFile = otherFile;
        return RunSave(request, answers);
    }
    std::vector<Bytes> Kept() const
    {
        std::vector<Bytes> kept;
        for (const Backup& b : ListBackups(image, place).backups)
            kept.push_back(test::ReadAll(b.path));
        return kept;
    }

    test::TempDir dir;
    std::string image = dir.file("game.sav");
    BackupPlace place{dir.file("backups/"), RealFileSystem(), nullptr};
    std::optional<OnDisk> loaded;
    std::vector<SlotRecord> zeroFilled;
    bool otherFile = false;
    ScriptedAnswers answers;
};

// The image after a Stub that ends its chain: the block behind it is lost
// by any save over it.
Bytes Damaged()
{
    return ImageBytes().Block(60, 0, "A").Header(48, 0, "Stub").Block(60, 1, "Behind").bytes();
}

struct OrderCase
{
    const char* name;
    std::optional<Bytes> onDisk; // none: no file there
    bool loadedElse;             // Load read something other than what is there now
    std::vector<SlotRecord> entries;
    bool zeroFilledA; // kA came from a body that was cut short
    Kinds asked;
};

const OrderCase kOrders[] = {
    {"NoFileAsksNothing", std::nullopt, false, {kA}, false, {}},
    {"ImageAsksToOverwrite",
     BuildImage(PaneOf({kB})),
     false,
     {kA},
     false,
     {SaveQuestionKind::Overwrite}},
    {"EmptyFileIsNoImage",
     Bytes{},
     false,
     {kA},
     false,
     {SaveQuestionKind::NotAnImage, SaveQuestionKind::Overwrite}},
    {"TextIsNoImage",
     Bytes{'n', 'o', 't', 'e', 's'},
     false,
     {kA},
     false,
     {SaveQuestionKind::NotAnImage, SaveQuestionKind::Overwrite}},
    {"DamagedImageDropsBlocks",
     Damaged(),
     false,
     {kA},
     false,
     {SaveQuestionKind::DropsBlocks, SaveQuestionKind::Overwrite}},
    {"BytesPastTheImageAreDropped",
     []
     {
         Bytes b = BuildImage(PaneOf({kB}));
         b.resize(kImageSize + 1, 0);
         return b;
     }(),
     false,
     {kA},
     false,
     {SaveQuestionKind::DropsBlocks, SaveQuestionKind::Overwrite}},
    {"AFillerByteIsDropped",
     []
     {
         Bytes b = BuildImage(PaneOf({kB}));
         b[kImageSize - 1] = 1;
         return b;
     }(),
     false,
     {kA},
     false,
     {SaveQuestionKind::DropsBlocks, SaveQuestionKind::Overwrite}},
    {"EveryQuestionInItsOrder",
     Bytes{'x'},
     true,
     {kA, kStop, kB},
     true,
     {SaveQuestionKind::HidesEntries, SaveQuestionKind::ZeroFilled, SaveQuestionKind::ChangedOnDisk,
      SaveQuestionKind::NotAnImage, SaveQuestionKind::Overwrite}},
};

class OrderTest : public ConversationTest, public testing::WithParamInterface<OrderCase>
{
  protected:
    void SetUp() override
    {
        const OrderCase& c = GetParam();
        if (c.onDisk)
            test::WriteAll(image, *c.onDisk);
        if (c.loadedElse)
            loaded = OnDisk{0, {true, 1, 2, 3, 4}, BuildImage(PaneOf({kB}))};
        if (c.zeroFilledA)
            zeroFilled = {kA};
    }
};

TEST_P(OrderTest, AsksInOrderAndSavesOnYes)
{
    const PaneSlots slots = PaneOf(GetParam().entries);
    const ReplaceOutcome outcome = Run(slots);
    EXPECT_EQ(answers.asked, GetParam().asked);
    ASSERT_EQ(test::EndOf(outcome), SaveEnd::Saved);
    EXPECT_EQ(test::ReadAll(image), BuildImage(slots));
    EXPECT_EQ(As<end::Written>(outcome)->written.bytes, BuildImage(slots));
    if (GetParam().onDisk)
    {
        EXPECT_EQ(Kept(), std::vector<Bytes>{*GetParam().onDisk});
    }
}

TEST_P(OrderTest, NoToAnyQuestionWritesNothing)
{
    for (const SaveQuestionKind no : GetParam().asked)
    {
        answers.asked.clear();
        answers.no = no;
        const ReplaceOutcome outcome = Run(PaneOf(GetParam().entries));
        EXPECT_EQ(test::EndOf(outcome), SaveEnd::Declined);
        EXPECT_EQ(DeclinedQuestion(outcome)->kind(), no);
        EXPECT_EQ(answers.asked.back(), no) << "nothing is asked after a No";
        if (GetParam().onDisk)
        {
            EXPECT_EQ(test::ReadAll(image), *GetParam().onDisk);
        }
        else
        {
            EXPECT_FALSE(std::filesystem::exists(image));
        }
        EXPECT_TRUE(Kept().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Save, OrderTest, testing::ValuesIn(kOrders), test::CaseName());

// What no answer lifts is said before any question is asked, so that no
// Yes is given to a save that would not be written anyway.
struct RefusalFirstCase
{
    const char* name;
    std::vector<SlotRecord> entries;
    SaveEnd end;
};

const RefusalFirstCase kRefusalsFirst[] = {
    {"ReadOnlyBeforeHiddenEntries", {kA, kStop, kB}, SaveEnd::NotWritable},
    {"ReadOnlyBeforeTheFileQuestions", {kA}, SaveEnd::NotWritable},
    {"TooLargeBeforeReadOnly",
     {BlockEntry(32000, 0, "BIG"), BlockEntry(32000, 0, "BIG"), BlockEntry(32000, 0, "BIG")},
     SaveEnd::TooLarge},
};

class RefusalFirstTest : public ConversationTest,
                         public testing::WithParamInterface<RefusalFirstCase>
{
};

TEST_P(RefusalFirstTest, AsksNothing)
{
    // Every question of the file's own would be asked of it.
    test::WriteAll(image, Damaged());
    loaded = OnDisk{0, {true, 1, 2, 3, 4}, BuildImage(PaneOf({kB}))};
    zeroFilled = {kA};
    std::filesystem::permissions(image, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
    const ReplaceOutcome outcome = Run(PaneOf(GetParam().entries));
    EXPECT_EQ(answers.asked, Kinds{});
    EXPECT_EQ(test::EndOf(outcome), GetParam().end);
    EXPECT_EQ(test::ReadAll(image), Damaged());
    EXPECT_TRUE(Kept().empty());
}

INSTANTIATE_TEST_SUITE_P(Save, RefusalFirstTest, testing::ValuesIn(kRefusalsFirst),
                         test::CaseName());

// Changed means other bytes: the emulator writing the same image again, by
// rename or in place, or a touch, is no change.
TEST_F(ConversationTest, FileWithTheBytesLoadIsNotChangedWhateverItsTimeOrInode)
{
    const Bytes bytes = BuildImage(PaneOf({kB}));
    test::WriteAll(image, bytes);
    loaded = ReadOnDisk(image, RealFileSystem());
    test::WriteAll(image + ".new", bytes);
    std::filesystem::rename(image + ".new", image);
    std::filesystem::last_write_time(image, std::filesystem::file_time_type::clock::now() +
                                                std::chrono::hours(1));
    ASSERT_FALSE(SameOnDisk(*loaded, ReadOnDisk(image, RealFileSystem())));
    Run(PaneOf({kA}));
    EXPECT_EQ(answers.asked, Kinds{SaveQuestionKind::Overwrite});
}

TEST_F(ConversationTest, LoadedFileUnchangedIsNotAskedAbout)
{
    test::WriteAll(image, BuildImage(PaneOf({kB})));
    loaded = ReadOnDisk(image, RealFileSystem());
    Run(PaneOf({kA}));
    EXPECT_EQ(answers.asked, Kinds{SaveQuestionKind::Overwrite});
}

// The questions are answered without the lock; a file that changes while
// one is open is asked about again, and what it became is kept.
TEST_F(ConversationTest, FileChangedWhileAQuestionIsOpenIsAskedAboutAgain)
{
    const Bytes first = BuildImage(PaneOf({kB}));
    const Bytes meanwhile = BuildImage(PaneOf({kB, kB}));
    test::WriteAll(image, first);
    loaded = ReadOnDisk(image, RealFileSystem());
    answers.whileAsked = [&, done = false](const SaveQuestion&) mutable
    {
        if (!done)
            test::WriteAll(image, meanwhile);
        done = true;
    };
    const ReplaceOutcome outcome = Run(PaneOf({kA}));
    // The overwrite question already answered is not asked a second time.
    EXPECT_EQ(answers.asked, (Kinds{SaveQuestionKind::Overwrite, SaveQuestionKind::ChangedOnDisk}));
    ASSERT_EQ(test::EndOf(outcome), SaveEnd::Saved);
    EXPECT_EQ(Kept(), std::vector<Bytes>{meanwhile});
}

// What the save says it wrote is the file it put in place: a program that
// writes over it in the moment after the swap has made a change the next
// save must see, not the file this save left.
TEST_F(ConversationTest, AWriteRightAfterTheSwapIsNotTakenForTheSave)
{
    if (test::kWindows)
        GTEST_SKIP() << "on Windows the save holds its new file open, shared with no writer, "
                        "until the replace returns: no write in place can be made there";
    const std::string folder = std::filesystem::path(image).parent_path().string();
    const PaneSlots slots = PaneOf({kA});
    const auto save = [&](test::StepFileSystem& seam)
    {
        test::WriteAll(image, BuildImage(PaneOf({kB})));
        SaveRequest request(slots, image, {place.folder, seam, nullptr});
        request.policy = BackupPolicy::None; // the same calls each time
        return RunSave(request, answers);
    };
    test::StepFileSystem seen;
    ASSERT_EQ(test::EndOf(save(seen)), SaveEnd::Saved);
    // The flush of the image's folder that ends the replace.
    test::StepFileSystem seam;
    for (std::size_t i = 0; i < seen.steps.size(); ++i)
    {
        if (seen.steps[i].starts_with("SyncDir " + folder))
            seam.at = static_cast<int>(i);
    }
    ASSERT_GE(seam.at, 0);
    seam.act = [&](const std::string&, const std::string&)
    { test::WriteText(image, "written in place by another program"); };
    const ReplaceOutcome outcome = save(seam);
    ASSERT_EQ(test::EndOf(outcome), SaveEnd::Saved);
    EXPECT_EQ(As<end::Written>(outcome)->written.bytes, BuildImage(slots));
    FileIdentity now;
    ASSERT_EQ(RealFileSystem().Identify(image, now), 0);
    EXPECT_NE(As<end::Written>(outcome)->written.id, now);
}

// No question is open while the lock is held, so none holds up another
// writer; a backup that cannot be made is asked about before it too.
TEST_F(ConversationTest, QuestionsAreAskedWithoutTheLock)
{
    test::WriteAll(image, BuildImage(PaneOf({kB})));
    test::WriteText(dir.file("in-the-way"), "a file where the backup folder would be");
    place.folder = dir.file("in-the-way/backups/");
#ifndef _WIN32
    // On Windows the lock is a mutex of the program's own, out of a test's
    // reach; the order of the questions is still checked there.
    answers.whileAsked = [this](const SaveQuestion&)
    {
        const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "a question is open under the lock";
        ::close(fd);
    };
#endif
    const ReplaceOutcome outcome = Run(PaneOf({kA}));
    EXPECT_EQ(answers.asked, (Kinds{SaveQuestionKind::Overwrite, SaveQuestionKind::NoBackup}));
    ASSERT_EQ(test::EndOf(outcome), SaveEnd::Saved);
    EXPECT_EQ(test::ReadAll(image), BuildImage(PaneOf({kA})));
}

TEST_F(ConversationTest, TooLargeIsRefusedBeforeAnyQuestion)
{
    test::WriteAll(image, Bytes{'x'});
    const SlotRecord big = BlockEntry(32000, 0, "BIG");
    const ReplaceOutcome outcome = Run(PaneOf({big, big, big}));
    EXPECT_EQ(test::EndOf(outcome), SaveEnd::TooLarge);
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(test::ReadAll(image), Bytes{'x'});
}

// A file there that the entries were not read from: an image is asked about
// with both counts in the overwrite question's place.
struct OtherFileCase
{
    const char* name;
    Bytes onDisk;
    Kinds asked;
    int there; // what the file holds, when the counts are asked about
};

const OtherFileCase kOtherFiles[] = {
    {"Image", BuildImage(PaneOf({kB, kB})), {SaveQuestionKind::ReplacesOther}, 2},
    {"DamagedImage",
     Damaged(),
     {SaveQuestionKind::DropsBlocks, SaveQuestionKind::ReplacesOther},
     2},
    {"TextIsNoImage", Bytes{'x'}, {SaveQuestionKind::NotAnImage, SaveQuestionKind::Overwrite}, -1},
};

class OtherFileTest : public ConversationTest, public testing::WithParamInterface<OtherFileCase>
{
};

TEST_P(OtherFileTest, AsksWithBothCounts)
{
    test::WriteAll(image, GetParam().onDisk);
    otherFile = true;
    std::optional<ask::ReplacesOther> counts;
    answers.whileAsked = [&counts](const SaveQuestion& question)
    {
        if (const auto* q = question.as<ask::ReplacesOther>())
            counts = *q;
    };
    answers.no = SaveQuestionKind::ReplacesOther;
    const ReplaceOutcome outcome = Run(PaneOf({kA, kB, kA}));
    EXPECT_EQ(answers.asked, GetParam().asked);
    if (GetParam().there < 0)
    {
        EXPECT_FALSE(counts);
        return;
    }
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->there, GetParam().there);
    EXPECT_EQ(counts->shown, 3);
    EXPECT_EQ(test::EndOf(outcome), SaveEnd::Declined);
    EXPECT_EQ(test::ReadAll(image), GetParam().onDisk);
}

INSTANTIATE_TEST_SUITE_P(Save, OtherFileTest, testing::ValuesIn(kOtherFiles), test::CaseName());

} // namespace
} // namespace tarnwick
