// What the fuzz targets share: their entry point, a hard check and a scratch folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// libFuzzer's entry point, which each target defines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tarnwick::fuzz
{

// A broken invariant must stop the run so that libFuzzer keeps the input.
inline void Require(bool ok, const char* what)
{
    if (!ok)
    {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The path of one file in a folder of the fuzzer's own, removed at exit.
inline const std::string& ScratchFile(const char* name)
{
    struct Dir
    {
        std::filesystem::path path;
        Dir()
        {
            char tmpl[] = "/tmp/tarnwick_fuzz.XXXXXX";
            Require(mkdtemp(tmpl) != nullptr, "cannot make a scratch folder");
            path = tmpl;
        }
        ~Dir()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir;
    static const std::string file = (dir.path / name).string();
    return file;
}

// The disk paths flush to disk, so the targets take them only once in a while.
inline bool TimeForDisk()
{
    static unsigned runs = 0;
    return runs++ % 512 == 0;
}

} // namespace tarnwick::fuzz
