// The real file system, seen call by call: every call through the seam is
// counted, and a test may act just before any one of them, as another
// program would between two system calls of a writer.
#pragma once

#include "io/file_status.h"
#include "io/file_system.h"
#include "io/read_file.h"
#include "io/write_lock.h"

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::test
{

// Wraps another file system and notes calls before passing them on, so that a test can count them,
// read their order and step in between two of them. Step is the one place that fills steps, raises
// calls and runs act; each override but MayKeepByLink goes through it before doing its work, so
// what act changes on disk is what the real call then meets. Files made by CreateTemp come back
// wrapped in File, which reports to the same counter. The switches are read at each call, so a
// test may set them at any time before it.
class StepFileSystem : public FileSystem
{
  public:
    // Before call number at (from 0), act runs once with the call's name and path.
    int at = -1;
    // Left empty, nothing runs even when at is reached. Calls that act itself makes through this
    // object take later numbers, so it is not entered again while at stays the same.
    std::function<void(const std::string& call, const std::string& path)> act;
    // A file system without the swap of two names.
    bool noExchange = false;
    // Nor can the file replaced be held open, so that it is moved aside.
    bool noHold = false;
    // Second names in this folder are refused, as on another disk.
    std::string noLinksInto;

    // Also the number the next call will get. CreateTemp, Write and Close in a row are calls 0, 1
    // and 2.
    int calls = 0;
    std::vector<std::string> steps;   // "Call path", in order
    // Keyed by the path exactly as the caller wrote it, while lists is keyed through Folder.
    std::map<std::string, int> reads; // ReadFile calls by path
    std::map<std::string, int> lists; // ListFolder calls by folder
    // Raised before the attempt, so an open that fails counts too. A Hold refused by noHold does
    // not.
    int opens = 0;                    // files opened: read, looked at or made

    // Only a reference to real is kept, so it must outlive this object.
    explicit StepFileSystem(FileSystem& real = RealFileSystem()) : real_(real) {}

    int CreateTemp(const std::string& dir, std::string_view stem, std::uint32_t mode,
                   std::string& path, std::unique_ptr<WritableFile>& file) override
    {
        Step("CreateTemp", dir);
        ++opens;
        std::unique_ptr<WritableFile> inner;
        if (int e = real_.CreateTemp(dir, stem, mode, path, inner))
            return e;
        // Wrapped so that each later write, flush or close is a step of its own. On failure file
        // is left as the caller passed it.
        file = std::make_unique<File>(*this, std::move(inner));
        return 0;
    }
    int Rename(const std::string& from, const std::string& to) override
    {
        // The step names the target, not the source; RenameNew, Exchange and HardLink also log
        // their second path.
        Step("Rename", to);
        return real_.Rename(from, to);
    }
    int RenameNew(const std::string& from, const std::string& to) override
    {
        Step("RenameNew", to);
        return real_.RenameNew(from, to);
    }
    int Exchange(const std::string& a, const std::string& b) override
    {
        Step("Exchange", b);
        // The refusal comes after Step, so an attempted swap is still in steps.
        return noExchange ? ENOSYS : real_.Exchange(a, b);
    }
    int Remove(const std::string& path) override
    {
        Step("Remove", path);
        return real_.Remove(path);
    }
    int RemoveIfUnused(const std::string& path) override
    {
        Step("RemoveIfUnused", path);
        return real_.RemoveIfUnused(path);
    }
    bool InUse(const std::string& path) override
    {
        Step("InUse", path);
        return real_.InUse(path);
    }
    void SyncDir(const std::string& dir) override
    {
        Step("SyncDir", dir);
        real_.SyncDir(dir);
    }
    int Inspect(const std::string& path, ReplaceTarget& target) override
    {
        Step("Inspect", path);
        return real_.Inspect(path, target);
    }
    int ListFolder(const std::string& dir, std::vector<std::string>& names) override
    {
        Step("ListFolder", dir);
        // Folder makes "a/" and "a" one key here, while steps keeps the text as given.
        ++lists[Folder(dir)];
        return real_.ListFolder(dir, names);
    }
    FileBytes ReadFile(const std::string& path, std::size_t limit, bool whole) override
    {
        Step("ReadFile", path);
        ++opens;
        ++reads[path];
        return real_.ReadFile(path, limit, whole);
    }
    int Identify(const std::string& path, FileIdentity& id) override
    {
        Step("Identify", path);
        ++opens;
        return real_.Identify(path, id);
    }
    FileStatus Status(const std::string& path, Links links) override
    {
        Step("Status", path);
        return real_.Status(path, links);
    }
    int MakeFolders(const std::string& folder, FolderAccess access) override
    {
        Step("MakeFolders", folder);
        return real_.MakeFolders(folder, access);
    }
    int CanCreateFileIn(const std::string& folder, std::size_t size) override
    {
        Step("CanCreateFileIn", folder);
        return real_.CanCreateFileIn(folder, size);
    }
    int Lock(const std::string& path, WriteLock& lock, ReplaceTarget& target) override
    {
        Step("Lock", path);
        // Handing over *this instead of the real file system makes whatever LockForWrite asks of
        // it count as steps too.
        return LockForWrite(path, lock, *this, &target);
    }
    int HardLink(const std::string& from, const std::string& to) override
    {
        Step("HardLink", to);
        // A comparison of text, not of folders on disk. The check for empty is needed because
        // every string starts with the empty one, which would refuse all links.
        if (!noLinksInto.empty() && to.starts_with(noLinksInto))
            return EXDEV;
        return real_.HardLink(from, to);
    }
    // Takes no number and cannot set off act, unlike the other overrides.
    bool MayKeepByLink(const ReplaceTarget& target) override { return real_.MayKeepByLink(target); }
    void WaitUntilClosed(const std::string& path) override
    {
        Step("WaitUntilClosed", path);
        real_.WaitUntilClosed(path);
    }
    bool OpenElsewhere(const std::string& path) override
    {
        Step("OpenElsewhere", path);
        return real_.OpenElsewhere(path);
    }
    int Hold(const std::string& path, std::unique_ptr<HeldFile>& held) override
    {
        Step("Hold", path);
        // Refused before opens is raised, since no file is opened.
        if (noHold)
            return ENOSYS;
        ++opens;
        return real_.Hold(path, held);
    }
    int SealFile(const std::string& path, std::uint32_t mode) override
    {
        Step("SealFile", path);
        ++opens;
        return real_.SealFile(path, mode);
    }

    // A folder as ListFolder names it, without its last separator.
    static std::string Folder(std::string dir)
    {
        // Stops at one character so that the root "/" stays itself; "/a//" becomes "/a".
        while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
            dir.pop_back();
        return dir;
    }

  private:
    void Step(const char* call, const std::string& path)
    {
        steps.push_back(std::string(call) + " " + path);
        // The number is raised before act runs, which keeps calls made inside act from matching at
        // again. With at at -1 nothing matches.
        if (calls++ == at && act)
            act(call, path);
    }

    // Forwards to the real file after a step in the owner's count. It holds a reference to the
    // owner, so the file must be gone before the StepFileSystem is.
    class File : public WritableFile
    {
      public:
        File(StepFileSystem& owner, std::unique_ptr<WritableFile> inner)
            : owner_(owner), inner_(std::move(inner))
        {
        }
        int Write(std::span<const std::uint8_t> bytes) override
        {
            // These calls carry no path, so the entry in steps is "Write " with the space at its
            // end. Only Link has a folder to log.
            owner_.Step("Write", "");
            return inner_->Write(bytes);
        }
        int Flush() override
        {
            owner_.Step("Flush", "");
            return inner_->Flush();
        }
        int Close() override
        {
            owner_.Step("Close", "");
            return inner_->Close();
        }
        int SetMode(std::uint32_t mode) override
        {
            owner_.Step("SetMode", "");
            return inner_->SetMode(mode);
        }
        int SetOwner(std::uint32_t owner, std::uint32_t group) override
        {
            owner_.Step("SetOwner", "");
            return inner_->SetOwner(owner, group);
        }
        int Link(const std::string& dir, std::string_view stem, std::string& path) override
        {
            owner_.Step("Link", dir);
            return inner_->Link(dir, stem, path);
        }

      private:
        StepFileSystem& owner_;
        std::unique_ptr<WritableFile> inner_;
    };

    FileSystem& real_;
};

} // namespace tarnwick::test
