// Standard output and error on Windows: a console is written UTF-16 through
// WriteConsoleW, whatever its code page.
#include "io/console.h"

#include "io/win32_parts.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick
{
namespace
{

// Sends UTF-8 text to a console as UTF-16 and leaves files and pipes alone; a handle counts as a
// console when GetConsoleMode accepts it. ConsoleStreams puts a ConsoleBuffer in place of the
// stream's own buffer, which gathers bytes, cuts them at a whole character and writes them with
// WriteConsoleW. Its end flushes and puts the old buffers back. ParentConsole works apart from
// this, on stdout and stderr of the C library, and changes the console's code page instead.
bool IsConsole(HANDLE h)
{
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// How many of the bytes end on a whole UTF-8 character: a character cut at
// the end waits for the rest of its bytes.
std::size_t WholeCharacters(const std::string& bytes)
{
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back)
    {
        const auto c = static_cast<unsigned char>(bytes[size - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        // The lead byte tells the character's length. With "a" E2 82 the lead is found at back = 2
        // but needs 3 bytes, so 1 is returned and E2 82 wait; once AC follows, all 4 bytes go.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    // Reached with no bytes, or with three continuation bytes at the end, as in a complete
    // four-byte character.
    return size;
}

class ConsoleBuffer : public std::streambuf
{
  public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}
    // Everything goes out here, even a cut character, since no more bytes can come to complete it.
    ~ConsoleBuffer() override { Emit(pending_.size()); }
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

  protected:
    // No put area is set, so each single character put to the stream comes here; eof adds nothing
    // to pending_.
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pending_ += traits_type::to_char_type(c);
        if (pending_.size() >= kChunk ||
            traits_type::eq_int_type(c, traits_type::to_int_type('\n')))
            Emit(WholeCharacters(pending_));
        return traits_type::not_eof(c);
    }
    // Line by line, as a terminal takes it, so that what goes to standard
    // error comes in its place among the lines.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        const std::string_view text(s, static_cast<std::size_t>(n));
        pending_.append(text);
        if (pending_.size() >= kChunk || text.find('\n') != std::string_view::npos)
            Emit(WholeCharacters(pending_));
        return n;
    }
    int sync() override { return Emit(WholeCharacters(pending_)) ? 0 : -1; }

  private:
    static constexpr std::size_t kChunk = 4096;

    bool Emit(std::size_t bytes)
    {
        std::wstring wide = detail::Wide(std::string_view(pending_).substr(0, bytes));
        // Taken out before the write, so text whose write fails is not sent again by the next
        // flush.
        pending_.erase(0, bytes);
        for (std::size_t at = 0; at < wide.size();)
        {
            DWORD written = 0;
            const DWORD count = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
            // A call may write fewer units than asked, and the loop goes on from there; none
            // written counts as failure, or the loop would not end.
            if (WriteConsoleW(console_, wide.data() + at, count, &written, nullptr) == 0 ||
                written == 0)
                return false;
            at += written;
        }
        return true;
    }

    HANDLE console_;
    std::string pending_;
};

} // namespace

struct ConsoleStreams::Parts
{
    struct Swap
    {
        std::ostream* stream;
        std::unique_ptr<ConsoleBuffer> buffer;
        // Not owned: the stream's buffer from before, to be put back.
        std::streambuf* old;
    };
    std::vector<Swap> swaps;
};

ConsoleStreams::ConsoleStreams() : parts_(std::make_unique<Parts>())
{
    const std::pair<std::ostream*, DWORD> streams[] = {{&std::cout, STD_OUTPUT_HANDLE},
                                                       {&std::cerr, STD_ERROR_HANDLE}};
    for (const auto& [stream, which] : streams)
    {
        const HANDLE h = GetStdHandle(which);
        if (!IsConsole(h))
            continue;
        // Text still in the old buffer must come out ahead of what the new one writes.
        stream->flush();
        auto buffer = std::make_unique<ConsoleBuffer>(h);
        std::streambuf* old = stream->rdbuf(buffer.get());
        parts_->swaps.push_back({stream, std::move(buffer), old});
    }
}

ConsoleStreams::~ConsoleStreams()
{
    for (Parts::Swap& swap : parts_->swaps)
    {
        swap.stream->flush();
        // Must happen before parts_ is destroyed, or the stream would keep a pointer to a dead
        // buffer.
        swap.stream->rdbuf(swap.old);
    }
}

ParentConsole::ParentConsole()
{
    // Output sent to a file or a pipe has a handle already and stays there.
    const bool out = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN;
    const bool err = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) != FILE_TYPE_UNKNOWN;
    // On this return oldCodePage_ stays 0, which tells the destructor that there is no code page
    // to restore.
    if ((out && err) || AttachConsole(ATTACH_PARENT_PROCESS) == 0)
        return;
    if (!out)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (!err)
        (void)std::freopen("CONOUT$", "w", stderr);
    oldCodePage_ = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
}

ParentConsole::~ParentConsole()
{
    // Flushed while the console still takes UTF-8; after the code page is set back the same bytes
    // would show as other characters.
    std::fflush(stdout);
    std::fflush(stderr);
    if (oldCodePage_ != 0)
        SetConsoleOutputCP(oldCodePage_);
}

} // namespace tarnwick
