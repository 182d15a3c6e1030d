// The real file system with one chosen step made to fail, to show that a
// failed replace leaves everything as it was.
#pragma once

#include "io/file_system.h"
#include "io/paths.h"
#include "support/platform.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::test
{

class FailingFileSystem : public FileSystem
{
  public:
    FileStep failAt = FileStep::None;
    int error = EIO;
    // For a failing Write: how many bytes still reach the file first.
    std::size_t failAfterBytes = 0;
    // When set, only replaces in this folder (ending in a separator) fail;
    // the others go through.
    std::string onlyIn;
    std::vector<std::string> tempFolders; // every folder CreateTemp was given
    std::vector<std::uint32_t> tempModes; // and the permission bits it was asked for
    // Runs inside every flush of a new file, before it reaches the disk: the
    // moment another writer may act.
    std::function<void()> duringFlush;
    // Runs just before a file is renamed or swapped to path to: the moment
    // between a writer's last look at the file and its replace.
    std::function<void(const std::string& to)> beforeRename;

    explicit FailingFileSystem(FileSystem& real = RealFileSystem()) : real_(real) {}

    int Inspect(const std::string& path, ReplaceTarget& target) override
    {
        if (Fails(FileStep::Inspect, path))
            return error;
        return real_.Inspect(path, target);
    }

    int CreateTemp(const std::string& dir, std::string_view stem, std::uint32_t mode,
                   std::string& path, std::unique_ptr<WritableFile>& file) override
    {
        tempFolders.push_back(dir);
        tempModes.push_back(mode);
        if (Fails(FileStep::Create, dir + kPathSeparator))
            return error;
        std::unique_ptr<WritableFile> inner;
        if (int e = real_.CreateTemp(dir, stem, mode, path, inner))
            return e;
        const bool failing = Fails(failAt, dir + kPathSeparator);
        file = std::make_unique<File>(*this, std::move(inner), failing ? failAt : FileStep::None);
        return 0;
    }

    int Rename(const std::string& from, const std::string& to) override
    {
        if (beforeRename)
            beforeRename(to);
        if (Fails(FileStep::Rename, to))
            return error;
        return real_.Rename(from, to);
    }

    int Exchange(const std::string& a, const std::string& b) override
    {
        if (beforeRename)
            beforeRename(b);
        if (Fails(FileStep::Rename, b))
            return error;
        return real_.Exchange(a, b);
    }

    int RenameNew(const std::string& from, const std::string& to) override
    {
        if (Fails(FileStep::Rename, to))
            return error;
        return real_.RenameNew(from, to);
    }

    // The error the lock fails with; 0 takes it.
    int lockError = 0;
    int Lock(const std::string& path, WriteLock& lock, ReplaceTarget& target) override
    {
        if (lockError != 0)
            return lockError;
        return FileSystem::Lock(path, lock, target);
    }

    int Remove(const std::string& path) override { return real_.Remove(path); }
    void SyncDir(const std::string& dir) override { real_.SyncDir(dir); }
    int ListFolder(const std::string& dir, std::vector<std::string>& names) override
    {
        return real_.ListFolder(dir, names);
    }

  private:
    bool Fails(FileStep step, const std::string& path) const
    {
        return failAt == step && (onlyIn.empty() || Native(path).starts_with(Native(onlyIn)));
    }

    class File : public WritableFile
    {
      public:
        File(FailingFileSystem& owner, std::unique_ptr<WritableFile> inner, FileStep failAt)
            : owner_(owner), inner_(std::move(inner)), failAt_(failAt)
        {
        }

        int Write(std::span<const std::uint8_t> bytes) override
        {
            if (failAt_ != FileStep::Write)
                return inner_->Write(bytes);
            const std::size_t room =
                owner_.failAfterBytes > written_ ? owner_.failAfterBytes - written_ : 0;
            const std::size_t passed = std::min(room, bytes.size());
            if (int e = inner_->Write(bytes.first(passed)))
                return e;
            written_ += passed;
            return passed < bytes.size() ? owner_.error : 0;
        }

        int Flush() override
        {
            if (owner_.duringFlush)
                owner_.duringFlush();
            return failAt_ == FileStep::Flush ? owner_.error : inner_->Flush();
        }

        int Link(const std::string& dir, std::string_view stem, std::string& path) override
        {
            return failAt_ == FileStep::Link ? owner_.error : inner_->Link(dir, stem, path);
        }

        int Close() override
        {
            const int e = inner_->Close();
            return failAt_ == FileStep::Close ? owner_.error : e;
        }

        int SetMode(std::uint32_t mode) override { return inner_->SetMode(mode); }
        int SetOwner(std::uint32_t owner, std::uint32_t group) override
        {
            return inner_->SetOwner(owner, group);
        }

      private:
        FailingFileSystem& owner_;
        std::unique_ptr<WritableFile> inner_;
        FileStep failAt_;
        std::size_t written_ = 0;
    };

    FileSystem& real_;
};

} // namespace tarnwick::test
