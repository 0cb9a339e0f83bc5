#include "datutil/scan_plan.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>

#include "platform/folder.h"

namespace datutil {
namespace {

namespace fs = std::filesystem;

// Without regard to ASCII case, compared in the platform's own characters, which on Windows
// are wide. wanted is lowercase, with its dot.
bool HasExtension(const fs::path& path, std::string_view wanted) {
  const fs::path extension = path.extension();
  return extension.native().size() == wanted.size() &&
         std::equal(wanted.begin(), wanted.end(), extension.native().begin(),
                    [](char expected, auto c) {
                      const auto lower = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
                      return lower == static_cast<decltype(lower)>(expected);
                    });
}

constexpr const char* kSpecialFile = "not a regular file: not opened";

using Kind = platform::Folder::Kind;

// Lists a folder game's files, its subfolders' too, depth first through the folders held
// open on the way down. A folder that a link leads back into would repeat for ever: it is
// known by its identity among the folders open above it. Anything in the game that is not
// read whole leaves the game out, so that the dat never holds a game missing a file.
class GameWalk {
 public:
  GameWalk(Job& job, bool measure) : job_(job), measure_(measure) {}

  void walk(const platform::Folder& source, const fs::path& name) {
    enter(source, name, kGameFolder, 0);
    while (!levels_.empty()) {
      Level& level = levels_.back();
      if (level.next == level.entries.size()) {
        above_.erase(level.folder->identity());
        prefix_.resize(level.prefixSize);
        levels_.pop_back();
        continue;
      }
      const platform::Folder::Entry& entry = level.entries[level.next++];
      take(level, entry);
    }
  }

 private:
  struct Level {
    std::unique_ptr<platform::Folder> folder;
    std::vector<platform::Folder::Entry> entries;
    std::size_t next = 0;
    std::size_t node = 0;        // in Job::folders
    std::size_t prefixSize = 0;  // of the ROM names' prefix above this folder
  };

  void take(const Level& level, const platform::Folder::Entry& entry) {
    switch (entry.kind) {
      case Kind::kFolder: {
        const std::size_t prefixSize = prefix_.size();
        prefix_ += PathText(entry.name) + "/";
        if (!enter(*level.folder, entry.name, level.node, prefixSize)) prefix_.resize(prefixSize);
        break;
      }
      case Kind::kFile:
        if (HasExtension(entry.name, ".chd")) {
          job_.files.push_back(
              {level.node, entry.name, prefix_ + PathText(fs::path(entry.name).stem()), 0, true});
        } else {
          job_.files.push_back({level.node, entry.name, prefix_ + PathText(entry.name),
                                measure_ ? level.folder->fileSize(entry.name) : 0});
        }
        break;
      case Kind::kOther:
        leaveOut(PathInGame(job_, level.node, entry.name), kSpecialFile);
        break;
      case Kind::kUnreachable:
        leaveOut(PathInGame(job_, level.node, entry.name), "cannot follow: " + entry.error);
        break;
    }
  }

  // Returns whether the folder was opened and listed, to be walked next. Adding its level
  // moves the levels above, so nothing of the parent's is used after that.
  bool enter(const platform::Folder& parent, const fs::path& name, std::size_t parentNode,
             std::size_t prefixSize) {
    job_.folders.push_back({parentNode, name});
    const std::size_t node = job_.folders.size() - 1;
    std::string error;
    Level level{parent.openFolder(name, error)};
    if (!level.folder) {
      leaveOut(PathInGame(job_, node), "cannot read folder: " + error);
      return false;
    }
    if (above_.contains(level.folder->identity())) {
      leaveOut(PathInGame(job_, node), "a link leads back into a folder it lies in");
      return false;
    }
    if (!level.folder->list(level.entries, error)) {
      leaveOut(PathInGame(job_, node), "cannot read folder: " + error);
      return false;
    }
    above_.insert(level.folder->identity());
    level.node = node;
    level.prefixSize = prefixSize;
    levels_.push_back(std::move(level));
    return true;
  }

  void leaveOut(const fs::path& path, std::string why) {
    job_.findings.push_back(MakeFinding(path, std::move(why), true));
    job_.leftOut = true;
  }

  Job& job_;
  const bool measure_;
  std::vector<Level> levels_;
  std::set<platform::FileIdentity> above_;
  std::string prefix_;  // the ROM names' prefix: the folders below the game's, each with '/'
};

}  // namespace

std::string PlanScan(const fs::path& source, bool measure, std::vector<Job>& jobs,
                     std::vector<Finding>& findings) {
  std::string error;
  const auto folder = platform::Folder::Open(source, error);
  std::vector<platform::Folder::Entry> entries;
  if (!folder || !folder->list(entries, error)) {
    return "cannot read the source folder " + PathText(source) + ": " + error;
  }
  for (const platform::Folder::Entry& entry : entries) {
    const fs::path path = source / entry.name;
    if (entry.kind == Kind::kFolder) {
      Job job{path, PathText(entry.name)};
      GameWalk(job, measure).walk(*folder, entry.name);
      for (const FolderFile& file : job.files) job.bytes += file.bytes;
      jobs.push_back(std::move(job));
    } else if (entry.kind == Kind::kFile &&
               (HasExtension(entry.name, ".zip") || HasExtension(entry.name, ".7z"))) {
      jobs.push_back({.path = path,
                      .gameName = PathText(fs::path(entry.name).stem()),
                      .isArchive = true,
                      .isSevenZip = HasExtension(entry.name, ".7z"),
                      .bytes = measure ? folder->fileSize(entry.name) : 0});
    } else if (entry.kind == Kind::kFile) {
      findings.push_back(
          MakeFinding(path, "neither a zip or 7z archive nor a folder: not a game", false));
    } else if (entry.kind == Kind::kOther) {
      findings.push_back(MakeFinding(path, kSpecialFile, true));
    } else {
      findings.push_back(MakeFinding(path, "cannot follow: " + entry.error, true));
    }
  }
  return {};
}

}  // namespace datutil
