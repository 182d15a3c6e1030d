// The questions a writer asks before it replaces a file, one small type each,
// and the interface through which a front end answers them: the window with
// its message boxes, the command line with its flags.
#pragma once

#include "image/save_image.h"

#include <string>
#include <variant>

namespace tarnwick
{

// One function per alternative of a variant, for std::visit: a new
// question, refusal or outcome does not build until each visit says what
// becomes of it.
template <class... F> struct Each : F...
{
    using F::operator()...;
};
template <class... F> Each(F...) -> Each<F...>;

// Which question, for the code that only needs to tell them apart.
enum class SaveQuestionKind
{
    HidesEntries,  // an entry would end the chain before others
    ZeroFilled,    // an entry's body was cut short and would be written with zeros
    ChangedOnDisk, // the file is no longer what Load read
    NotAnImage,    // the file there does not begin with the magic, or is empty
    DropsBlocks,   // the file holds blocks or bytes that were never loaded
    Overwrite,     // a file is there
    ReplacesOther, // in Overwrite's place: a save image is there that the entries are not from
    OverAnImage,   // the file there is a save image, whose entries a block file replaces
    NoBackup,      // the file could not be kept as a backup
};

namespace ask
{

struct HidesEntries
{
    static constexpr SaveQuestionKind kKind = SaveQuestionKind::HidesEntries;
    HiddenEntries hidden;
};

struct ZeroFilled
{
    static constexpr SaveQuestionKind kKind = SaveQuestionKind::ZeroFilled;
    int line = -1; // the destination's slot
};

struct ChangedOnDisk
{
    static constexpr SaveQuestionKind kKind = SaveQuestionKind::ChangedOnDisk;
};

struct NotAnImage
{
    static constexpr SaveQuestionKind kKind = SaveQuestionKind::NotAnImage;
    bool empty = false; // the file holds no bytes at all
};

struct DropsBlocks
{
    static constexpr SaveQuestionKind kKind = SaveQuestionKind::DropsBlocks;
    Unshown unshown; // of the file there
};

struct Overwrite
{
    static constexpr SaveQuestionKind kKind = SaveQuestionKind::Overwrite;
};

struct ReplacesOther
{
    static constexpr SaveQuestionKind kKind = SaveQuestionKind::ReplacesOther;
    int there = 0; // entries the file holds now
    int shown = 0; // entries the save writes in their place
};

struct OverAnImage
{
    static constexpr SaveQuestionKind kKind = SaveQuestionKind::OverAnImage;
    int entries = 0; // those the image holds
};

struct NoBackup
{
    static constexpr SaveQuestionKind kKind = SaveQuestionKind::NoBackup;
    std::string folder; // the backup folder, or the folder in or above it that was refused
    int error = 0;      // why the backup failed
};

} // namespace ask

// A new question is one more type here, with its kind; std::visit over the
// variant then shows every place that must learn its words.
using Asked = std::variant<ask::HidesEntries, ask::ZeroFilled, ask::ChangedOnDisk, ask::NotAnImage,
                           ask::DropsBlocks, ask::Overwrite, ask::ReplacesOther, ask::OverAnImage,
                           ask::NoBackup>;

struct SaveQuestion
{
    std::string path; // the file the writer would replace
    Asked what = ask::Overwrite{};

    SaveQuestionKind kind() const
    {
        return std::visit([](const auto& q) { return q.kKind; }, what);
    }
    // The question's facts when it is of that type; nullptr otherwise.
    template <class Q> const Q* as() const { return std::get_if<Q>(&what); }
};

// Answers the questions; true goes ahead.
class SaveAnswers
{
  public:
    virtual ~SaveAnswers() = default;
    virtual bool Ask(const SaveQuestion& question) = 0;
};

// No to every question: the answers of a writer that asks none, or of one
// whose only question its options answered before it began.
class AnswerNo : public SaveAnswers
{
  public:
    bool Ask(const SaveQuestion&) override { return false; }
};

} // namespace tarnwick
