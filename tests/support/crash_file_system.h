// A power cut at any step of a writer. Before a chosen call (StepFileSystem's
// at and act), Survivors() gives what a crash there would leave in a folder
// tree, so one run of a save can be cut at each of its steps in turn.
//
// The model, simple and harsh: a file this writer made holds nothing on disk
// until it is flushed, and then the bytes written (each file is written once);
// any other file is as it is. Each folder keeps either all its names as they
// are now or only those it had at its last flush (SyncDir, or Start), every
// folder chosen on its own, so Survivors() gives each such mix. A name lost
// with its folder's flush brings back the file it named then, with the bytes
// it had then.
#pragma once

#include "io/file_system.h"
#include "support/step_file_system.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::test
{

class CrashFileSystem : public StepFileSystem
{
  public:
    using Bytes = std::vector<std::uint8_t>;
    // The files left, by their path below the root, folders implied.
    using State = std::map<std::string, Bytes>;

    explicit CrashFileSystem(FileSystem& real = RealFileSystem())
        : StepFileSystem(real), real_(real)
    {
    }

    // Everything below root is on disk now.
    void Start(const std::filesystem::path& root)
    {
        root_ = Key(root.string());
        flushed_.clear();
        made_.clear();
        for (const std::string& folder : FoldersNow())
            flushed_[folder] = Listed(folder);
    }

    // Every state a power cut now may leave below the root.
    std::vector<State> Survivors()
    {
        std::vector<std::string> folders = FoldersNow();
        for (const auto& [folder, listing] : flushed_)
        {
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        }
        std::map<std::string, Listing> now;
        for (const std::string& folder : folders)
            now[folder] = Listed(folder);
        std::vector<State> states;
        for (std::uint64_t mix = 0; mix < (std::uint64_t{1} << folders.size()); ++mix)
        {
            State state;
            const auto listingOf = [&](const std::string& folder) -> const Listing&
            {
                static const Listing none;
                const auto i = std::find(folders.begin(), folders.end(), folder);
                const bool lost = i != folders.end() && ((mix >> (i - folders.begin())) & 1) != 0;
                const auto& from = lost ? flushed_ : now;
                const auto found = from.find(folder);
                return found != from.end() ? found->second : none;
            };
            Walk(root_, "", listingOf, state);
            states.push_back(std::move(state));
        }
        return states;
    }

    int CreateTemp(const std::string& dir, std::string_view stem, std::uint32_t mode,
                   std::string& path, std::unique_ptr<WritableFile>& file) override
    {
        std::unique_ptr<WritableFile> inner;
        if (int e = StepFileSystem::CreateTemp(dir, stem, mode, path, inner))
            return e;
        auto made = std::make_shared<Made>();
        made_.push_back(made);
        if (!path.empty())
            Name(*made, path);
        file = std::make_unique<File>(*this, made, std::move(inner));
        return 0;
    }
    void SyncDir(const std::string& dir) override
    {
        StepFileSystem::SyncDir(dir);
        flushed_[Key(dir)] = Listed(Key(dir));
    }

  private:
    struct Entry
    {
        bool folder = false;
        Bytes bytes;
    };
    using Listing = std::map<std::string, Entry>;

    // A file this writer made: which file it is, once it has a name, and
    // what reached the disk.
    struct Made
    {
        FileIdentity id;
        Bytes written;
        Bytes flushed;
    };

    class File : public WritableFile
    {
      public:
        File(CrashFileSystem& owner, std::shared_ptr<Made> made,
             std::unique_ptr<WritableFile> inner)
            : owner_(owner), made_(std::move(made)), inner_(std::move(inner))
        {
        }
        int Write(std::span<const std::uint8_t> bytes) override
        {
            const int e = inner_->Write(bytes);
            if (e == 0)
                made_->written.insert(made_->written.end(), bytes.begin(), bytes.end());
            return e;
        }
        int Flush() override
        {
            const int e = inner_->Flush();
            if (e == 0)
                made_->flushed = made_->written;
            return e;
        }
        int Close() override { return inner_->Close(); }
        int SetMode(std::uint32_t mode) override { return inner_->SetMode(mode); }
        int SetOwner(std::uint32_t owner, std::uint32_t group) override
        {
            return inner_->SetOwner(owner, group);
        }
        int Link(const std::string& dir, std::string_view stem, std::string& path) override
        {
            const int e = inner_->Link(dir, stem, path);
            if (e == 0)
                owner_.Name(*made_, path);
            return e;
        }

      private:
        CrashFileSystem& owner_;
        std::shared_ptr<Made> made_;
        std::unique_ptr<WritableFile> inner_;
    };

    void Name(Made& made, const std::string& path) { real_.Identify(path, made.id); }

    static std::string Key(const std::string& folder)
    {
        return Folder(std::filesystem::path(folder).lexically_normal().string());
    }

    std::vector<std::string> FoldersNow() const
    {
        std::vector<std::string> folders{root_};
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
        {
            if (entry.is_directory() && !entry.is_symlink())
                folders.push_back(Key(entry.path().string()));
        }
        return folders;
    }

    // What is on disk of the file at path: for one this writer made, what it
    // flushed; the newest such file first, since a removed file's number may
    // be given again.
    Bytes DiskBytes(const std::string& path)
    {
        FileIdentity id;
        real_.Identify(path, id);
        for (auto made = made_.rbegin(); made != made_.rend(); ++made)
        {
            if (id.exists && (*made)->id.exists && (*made)->id.device == id.device &&
                (*made)->id.inode == id.inode)
                return (*made)->flushed;
        }
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    Listing Listed(const std::string& folder)
    {
        Listing listing;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        {
            const std::string name = entry.path().filename().string();
            if (entry.is_directory() && !entry.is_symlink())
                listing[name] = {true, {}};
            else if (entry.is_regular_file())
                listing[name] = {false, DiskBytes(entry.path().string())};
        }
        return listing;
    }

    template <class ListingOf>
    static void Walk(const std::string& folder, const std::string& below,
                     const ListingOf& listingOf, State& state)
    {
        for (const auto& [name, entry] : listingOf(folder))
        {
            const std::string path = below.empty() ? name : below + "/" + name;
            if (entry.folder)
                Walk(Key(folder + "/" + name), path, listingOf, state);
            else
                state[path] = entry.bytes;
        }
    }

    FileSystem& real_;
    std::string root_;
    std::map<std::string, Listing> flushed_;
    std::vector<std::shared_ptr<Made>> made_;
};

} // namespace tarnwick::test
