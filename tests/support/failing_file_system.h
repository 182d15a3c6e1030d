// The real file system with one chosen step made to fail, to show that a
// failed replace leaves everything as it was.
#pragma once

#include "io/file_system.h"

#include <algorithm>
#include <cerrno>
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
    std::vector<std::string> tempFolders; // every folder CreateTemp was given

    int Inspect(const std::string& path, ReplaceTarget& target) override
    {
        if (failAt == FileStep::Inspect)
            return error;
        return real_.Inspect(path, target);
    }

    int CreateTemp(const std::string& dir, std::string& path,
                   std::unique_ptr<WritableFile>& file) override
    {
        tempFolders.push_back(dir);
        if (failAt == FileStep::Create)
            return error;
        std::unique_ptr<WritableFile> inner;
        if (int e = real_.CreateTemp(dir, path, inner))
            return e;
        file = std::make_unique<File>(*this, std::move(inner));
        return 0;
    }

    int Rename(const std::string& from, const std::string& to) override
    {
        if (failAt == FileStep::Rename)
            return error;
        return real_.Rename(from, to);
    }

    int Remove(const std::string& path) override { return real_.Remove(path); }
    void SyncDir(const std::string& dir) override { real_.SyncDir(dir); }

  private:
    class File : public WritableFile
    {
      public:
        File(FailingFileSystem& owner, std::unique_ptr<WritableFile> inner)
            : owner_(owner), inner_(std::move(inner))
        {
        }

        int Write(std::span<const std::uint8_t> bytes) override
        {
            if (owner_.failAt != FileStep::Write)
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
            return owner_.failAt == FileStep::Flush ? owner_.error : inner_->Flush();
        }

        int Close() override
        {
            const int e = inner_->Close();
            return owner_.failAt == FileStep::Close ? owner_.error : e;
        }

        int SetMode(std::uint32_t mode) override { return inner_->SetMode(mode); }

      private:
        FailingFileSystem& owner_;
        std::unique_ptr<WritableFile> inner_;
        std::size_t written_ = 0;
    };

    FileSystem& real_ = RealFileSystem();
};

} // namespace tarnwick::test
