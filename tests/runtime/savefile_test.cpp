// Saving as a careful editor saves: what it refuses and leaves untouched,
// when it writes in place instead of replacing, links and special bits, and
// the syncs that make a finished save survive a crash.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "runtime/text/Exception.h"
#include "runtime/text/SaveFile.h"
#include "runtime/text/TextPane.h"
#include "tests/TestSupport.h"

namespace {

using testing_support::MessageOf;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

constexpr const char* kEarlier = "an earlier report, longer than the new one\r\n";
constexpr const char* kNew = "the new report\r\n";
// A user and a group this process is not.
constexpr uid_t kOtherUser = 4242;
constexpr gid_t kOtherGroup = 4242;


struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

std::string ContentOr(const std::string& path, const char* missing) {
  return std::filesystem::exists(path) ? ReadFile(path) : missing;
}

mode_t Umask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Everything of a folder a save could change: names, kinds, owners, modes,
// inodes, link targets and contents.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    const struct stat st = StatOf(path);
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) +
                       " #" + std::to_string(st.st_ino) + " x" + std::to_string(st.st_nlink);
    if (S_ISLNK(st.st_mode)) what += " -> " + std::filesystem::read_symlink(entry.path()).string();
    if (S_ISREG(st.st_mode)) what += " " + ReadFile(path);
    entries[entry.path().lexically_relative(folder).string()] = what;
  }
  return entries;
}

std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& [name, what] : Snapshot(folder)) names.insert(name);
  return names;
}

// Gives a file to another user or group. A reason to skip when this process
// may not (only root may, on most systems).
std::optional<std::string> GiveAway(const std::string& path, uid_t uid, gid_t gid) {
  if (::chown(path.c_str(), uid, gid) == 0) return std::nullopt;
  return "giving a file to another user needs root (chown: " + std::string(std::strerror(errno)) + ")";
}

std::optional<std::string> SetAttribute(const std::string& path, const char* name, const std::string& value) {
  if (::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0) return std::nullopt;
  return std::string("the filesystem of the scratch folder does not keep ") + name + " (" + std::strerror(errno) + ")";
}

// An access ACL in the kernel's form: a version, then a tag, permissions and
// an id for each entry. It lets user kOtherUser read and write.
std::string AccessAcl() {
  std::string blob;
  auto put = [&](std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) blob += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  const struct {
    std::uint16_t Tag, Perm;
    std::uint32_t Id;
  } entries[] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 6, kOtherUser}, {0x04, 4, 0xFFFFFFFF}, {0x10, 6, 0xFFFFFFFF},
                 {0x20, 4, 0xFFFFFFFF}};
  for (const auto& e : entries) {
    put(e.Tag, 2);
    put(e.Perm, 2);
    put(e.Id, 4);
  }
  return blob;
}

std::string AttributeOf(const std::string& path, const char* name) {
  char value[256];
  ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(n));
}

// Sets up a case in the scratch folder; a reason when it cannot be set up here.
using TPrepare = std::function<std::optional<std::string>(const ScratchDir& dir, const std::string& target)>;
const TPrepare kNothing = [](const ScratchDir&, const std::string&) { return std::nullopt; };

// ---------------------------------------------------------------------------
// Refusals: "Cannot create file %s" and nothing changed.

struct TRefusal {
  const char* Name;
  const char* Target;  // in the scratch folder, unless absolute
  TPrepare Prepare;
};
void PrintTo(const TRefusal& c, std::ostream* os) { *os << c.Name; }

class SaveRefusal : public ::testing::TestWithParam<TRefusal> {};

TEST_P(SaveRefusal, ReportsCannotCreateAndTouchesNothing) {
  const TRefusal& c = GetParam();
  ScratchDir dir;
  const std::string target = c.Target[0] == '/' ? std::string(c.Target) : dir / c.Target;
  if (auto reason = c.Prepare(dir, target)) GTEST_SKIP() << *reason;
  const auto before = Snapshot(dir.Path());
  rt::TTextPane pane;
  pane.Add("the new report");
  EXPECT_EQ(MessageOf([&] { pane.SaveToFile(target); }), "Cannot create file " + target);
  EXPECT_EQ(Snapshot(dir.Path()), before);
  EXPECT_EQ(pane.Text(), kNew);
}

std::optional<std::string> Earlier(const std::string& target, mode_t mode) {
  WriteFile(target, kEarlier);
  EXPECT_EQ(::chmod(target.c_str(), mode), 0);
  return std::nullopt;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveRefusal,
    ::testing::Values(
        // Root may write anything; the bits still say the user protected it.
        TRefusal{"ReadOnlyFile", "report.htm", [](auto&, auto& t) { return Earlier(t, 0444); }},
        // The owner's bits apply to the owner, whatever the others may do.
        TRefusal{"OnlyTheOthersMayWrite", "report.htm", [](auto&, auto& t) { return Earlier(t, 0466); }},
        TRefusal{"AnotherUsersFileTheOthersMayNotWrite", "report.htm",
                 [](auto&, auto& t) {
                   Earlier(t, 0664);
                   return GiveAway(t, kOtherUser, kOtherGroup);
                 }},
        TRefusal{"ReadOnlyFileBehindALink", "link.htm",
                 [](auto& d, auto& t) {
                   Earlier(d / "report.htm", 0444);
                   return ::symlink("report.htm", t.c_str()) == 0 ? std::nullopt : std::optional<std::string>("symlink");
                 }},
        TRefusal{"NewFileInAReadOnlyFolder", "locked/report.htm",
                 [](auto& d, auto&) {
                   std::filesystem::create_directory(d.Path() / "locked");
                   EXPECT_EQ(::chmod((d / "locked").c_str(), 0555), 0);
                   return std::nullopt;
                 }},
        TRefusal{"Fifo", "pipe.htm",
                 [](auto&, auto& t) {
                   return ::mkfifo(t.c_str(), 0666) == 0 ? std::nullopt : std::optional<std::string>("mkfifo");
                 }},
        TRefusal{"NullDevice", "/dev/null", kNothing},
        TRefusal{"LinkToADevice", "null.htm",
                 [](auto&, auto& t) {
                   return ::symlink("/dev/null", t.c_str()) == 0 ? std::nullopt : std::optional<std::string>("symlink");
                 }},
        TRefusal{"LinkLoop", "a.htm",
                 [](auto& d, auto& t) {
                   EXPECT_EQ(::symlink("b.htm", t.c_str()), 0);
                   EXPECT_EQ(::symlink("a.htm", (d / "b.htm").c_str()), 0);
                   return std::nullopt;
                 }},
        TRefusal{"MissingFolder", "no-such-folder/report.htm", kNothing}),
    [](const ::testing::TestParamInfo<TRefusal>& info) { return std::string(info.param.Name); });

TEST(SaveRefusalName, OneByteBeyondTheLongestNameIsRefused) {
  ScratchDir dir;
  const std::string target = dir / (std::string(252, 'a') + ".htm");
  rt::TTextPane pane;
  EXPECT_EQ(MessageOf([&] { pane.SaveToFile(target); }), "Cannot create file " + target);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// ---------------------------------------------------------------------------
// Writing in place: the same file, its owner, links, attributes and bits.

struct TInPlace {
  const char* Name;
  const char* Target;  // in the scratch folder
  mode_t Mode;         // of the earlier file, before Prepare
  TPrepare Prepare;
  mode_t ModeAfter;
  // What else must still hold afterwards.
  std::function<void(const ScratchDir& dir, const std::string& target)> Check;
};
void PrintTo(const TInPlace& c, std::ostream* os) { *os << c.Name; }

class SaveInPlace : public ::testing::TestWithParam<TInPlace> {};

TEST_P(SaveInPlace, KeepsTheFileItsNamesOwnerAndAttributes) {
  const TInPlace& c = GetParam();
  ScratchDir dir;
  const std::string target = dir / c.Target;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path());
  Earlier(target, c.Mode);
  if (auto reason = c.Prepare(dir, target)) GTEST_SKIP() << *reason;
  const struct stat before = StatOf(target);
  const std::set<std::string> names = Names(dir.Path());

  rt::TTextPane pane;
  pane.Add("the new report");
  pane.SaveToFile(target);

  const struct stat after = StatOf(target);
  EXPECT_EQ(ReadFile(target), kNew);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_nlink, before.st_nlink);
  EXPECT_EQ(after.st_mode & 07777, c.ModeAfter);
  EXPECT_EQ(Names(dir.Path()), names) << "no file is left behind";
  if (c.Check) c.Check(dir, target);
  std::filesystem::permissions(std::filesystem::path(target).parent_path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveInPlace,
    ::testing::Values(
        TInPlace{"HardLinked", "report.htm", 0640,
                 [](auto& d, auto& t) {
                   EXPECT_EQ(::link(t.c_str(), (d / "other-name.htm").c_str()), 0);
                   return std::nullopt;
                 },
                 0640, [](auto& d, auto&) { EXPECT_EQ(ReadFile(d / "other-name.htm"), kNew); }},
        TInPlace{"AnotherUsersFileInASharedFolder", "report.htm", 0666,
                 [](auto&, auto& t) { return GiveAway(t, kOtherUser, kOtherGroup); }, 0666, nullptr},
        TInPlace{"AnotherGroup", "report.htm", 0664,
                 [](auto&, auto& t) { return GiveAway(t, ::geteuid(), kOtherGroup); }, 0664, nullptr},
        // The folder takes no new names, yet the file may be written: as the
        // original program could save there, so can this one, also as root.
        TInPlace{"ReadOnlyFolderWritableFile", "locked/report.htm", 0644,
                 [](auto& d, auto&) {
                   EXPECT_EQ(::chmod((d / "locked").c_str(), 0555), 0);
                   return std::nullopt;
                 },
                 0644, nullptr},
        TInPlace{"ExtendedAttribute", "report.htm", 0644,
                 [](auto&, auto& t) { return SetAttribute(t, "user.x", "kept"); }, 0644,
                 [](auto&, auto& t) { EXPECT_EQ(AttributeOf(t, "user.x"), "kept"); }},
        // Setting the ACL makes the group bits its mask: rw.
        TInPlace{"AccessAcl", "report.htm", 0644,
                 [](auto&, auto& t) { return SetAttribute(t, "system.posix_acl_access", AccessAcl()); }, 0664,
                 [](auto&, auto& t) { EXPECT_EQ(AttributeOf(t, "system.posix_acl_access"), AccessAcl()); }},
        TInPlace{"SetuidAndHardLinked", "report.htm", 06755,
                 [](auto& d, auto& t) {
                   EXPECT_EQ(::link(t.c_str(), (d / "other-name.htm").c_str()), 0);
                   return std::nullopt;
                 },
                 0755, nullptr},
        // Writing in place grows a file as well as it shrinks one.
        TInPlace{"GrowingAShorterFile", "report.htm", 0644,
                 [](auto& d, auto& t) {
                   WriteFile(t, "short");
                   EXPECT_EQ(::link(t.c_str(), (d / "other-name.htm").c_str()), 0);
                   return std::nullopt;
                 },
                 0644, nullptr}),
    [](const ::testing::TestParamInfo<TInPlace>& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// Replacing: special bits, and links followed to the file they name.

TEST(SaveReplacing, DropsSetuidAndSetgidAndKeepsTheOtherBits) {
  ScratchDir dir;
  const std::string target = dir / "report.htm";
  Earlier(target, 06751);
  const ino_t earlier = StatOf(target).st_ino;
  rt::SaveFile(target, "new");
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_NE(StatOf(target).st_ino, earlier) << "an ordinary file is replaced in one step";
  EXPECT_EQ(StatOf(target).st_mode & 07777, 0751u);
}

TEST(SaveReplacing, ANewFileTakesTheUmask) {
  ScratchDir dir;
  const mode_t saved = ::umask(027);
  rt::SaveFile(dir / "report.htm", "new");
  ::umask(saved);
  EXPECT_EQ(StatOf(dir / "report.htm").st_mode & 07777, 0640u);
}

struct TLinkCase {
  const char* Name;
  std::vector<std::pair<const char*, const char*>> Links;  // name -> target, in the scratch folder
  const char* Saved;                                       // the file that receives the text
  bool Exists;                                             // it holds the earlier text before
};
void PrintTo(const TLinkCase& c, std::ostream* os) { *os << c.Name; }

class SaveThroughLinks : public ::testing::TestWithParam<TLinkCase> {};

TEST_P(SaveThroughLinks, WritesTheFileTheLinkNamesAndKeepsTheLinks) {
  const TLinkCase& c = GetParam();
  ScratchDir dir;
  std::filesystem::create_directories(dir.Path() / "saved" / "deeper");
  if (c.Exists) Earlier(dir / c.Saved, 0640);
  for (const auto& [name, to] : c.Links) {
    std::string link = to;
    if (auto at = link.find("SCRATCH"); at != std::string::npos) link.replace(at, 7, dir.Path().string());
    ASSERT_EQ(::symlink(link.c_str(), (dir / name).c_str()), 0) << name;
  }
  rt::TTextPane pane;
  pane.Add("the new report");
  pane.SaveToFile(dir / c.Links.front().first);
  EXPECT_EQ(ReadFile(dir / c.Saved), kNew);
  EXPECT_EQ(StatOf(dir / c.Saved).st_mode & 07777, c.Exists ? 0640u : 0666u & ~Umask());
  for (const auto& [name, to] : c.Links) EXPECT_TRUE(S_ISLNK(StatOf(dir / name).st_mode)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveThroughLinks,
    ::testing::Values(TLinkCase{"Dangling", {{"report.htm", "saved/real.htm"}}, "saved/real.htm", false},
                      TLinkCase{"DanglingAbsolute", {{"report.htm", "SCRATCH/saved/real.htm"}}, "saved/real.htm", false},
                      // A relative link is read from its own folder.
                      TLinkCase{"DanglingChain",
                                {{"report.htm", "saved/deeper/link.htm"}, {"saved/deeper/link.htm", "../real.htm"}},
                                "saved/real.htm", false},
                      TLinkCase{"ToAnExistingFile", {{"report.htm", "saved/real.htm"}}, "saved/real.htm", true}),
    [](const ::testing::TestParamInfo<TLinkCase>& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// The system calls: every sync, in order, and their failures.

struct TSyncCase {
  const char* Name;
  bool Earlier;     // an earlier report.htm
  bool HardLinked;  // ... with a second name, so that it is written in place
  // The calls as the test plays them; null: the real ones.
  std::function<ssize_t(int, const void*, std::size_t, off_t)> Write;
  std::function<int(bool folder)> SyncResult;  // 0, or -1 after setting errno
  std::vector<std::string> Syncs;              // "file" or "folder", and what report.htm held then
  const char* Message;                         // null: the save succeeds
  const char* Content;                         // report.htm afterwards
};
void PrintTo(const TSyncCase& c, std::ostream* os) { *os << c.Name; }

class SaveSystemCalls : public ::testing::TestWithParam<TSyncCase> {};

TEST_P(SaveSystemCalls, SyncTheFileThenItsFolderAndReportEachFailure) {
  const TSyncCase& c = GetParam();
  ScratchDir dir;
  const std::string target = dir / "report.htm";
  if (c.Earlier) WriteFile(target, "earlier");
  if (c.HardLinked) {
    ASSERT_EQ(::link(target.c_str(), (dir / "other-name.htm").c_str()), 0);
  }
  std::vector<std::string> syncs;
  rt::TSaveSystem system;
  if (c.Write) system.Write = c.Write;
  system.Sync = [&](int fd) {
    struct stat st {};
    EXPECT_EQ(::fstat(fd, &st), 0);
    const bool folder = S_ISDIR(st.st_mode);
    syncs.push_back(std::string(folder ? "folder" : "file") + " sees " + ContentOr(target, "nothing"));
    return c.SyncResult ? c.SyncResult(folder) : ::fsync(fd);
  };
  const std::string message = MessageOf([&] { rt::SaveFile(target, "new text", system); });
  EXPECT_EQ(message, c.Message ? c.Message : "(no exception)");
  EXPECT_EQ(syncs, c.Syncs);
  EXPECT_EQ(ContentOr(target, "nothing"), c.Content);
  std::size_t files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, (c.Earlier || !c.Message ? 1u : 0u) + (c.HardLinked ? 1u : 0u)) << "no file is left behind";
}

int Fails(int error) {
  errno = error;
  return -1;
}

// Writes at most `most` bytes a call; fails with `error` once `limit` bytes are written.
std::function<ssize_t(int, const void*, std::size_t, off_t)> Writes(std::size_t most, std::size_t limit, int error) {
  return [=](int fd, const void* data, std::size_t size, off_t offset) -> ssize_t {
    if (static_cast<std::size_t>(offset) >= limit) return Fails(error);
    return ::pwrite(fd, data, std::min({size, most, limit - static_cast<std::size_t>(offset)}), offset);
  };
}

// Every other call is interrupted before it writes anything.
std::function<ssize_t(int, const void*, std::size_t, off_t)> Interrupted() {
  auto interrupt = std::make_shared<bool>(false);
  return [=](int fd, const void* data, std::size_t size, off_t offset) -> ssize_t {
    *interrupt = !*interrupt;
    return *interrupt ? Fails(EINTR) : ::pwrite(fd, data, std::min<std::size_t>(size, 3), offset);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveSystemCalls,
    ::testing::Values(
        TSyncCase{"Replacing", true, false, nullptr, nullptr,
                  {"file sees earlier", "folder sees new text"}, nullptr, "new text"},
        TSyncCase{"ANewFile", false, false, nullptr, nullptr, {"file sees nothing", "folder sees new text"}, nullptr,
                  "new text"},
        // No name changes: the file's own sync is the last.
        TSyncCase{"InPlace", true, true, nullptr, nullptr, {"file sees new text"}, nullptr, "new text"},
        TSyncCase{"ShortWrites", true, false, Writes(1, 1000, 0), nullptr, {"file sees earlier", "folder sees new text"},
                  nullptr, "new text"},
        TSyncCase{"InterruptedWrites", true, true, Interrupted(), nullptr, {"file sees new text"}, nullptr, "new text"},
        TSyncCase{"WriteFails", true, false, Writes(100, 3, EIO), nullptr, {}, "Stream write error", "earlier"},
        // In place, what was written stays; the error says so.
        TSyncCase{"WriteFailsInPlace", true, true, Writes(100, 3, ENOSPC), nullptr, {}, "Stream write error",
                  "newlier"},
        TSyncCase{"FileSyncFails", true, false, nullptr, [](bool) { return Fails(EIO); }, {"file sees earlier"},
                  "Stream write error", "earlier"},
        TSyncCase{"FileSyncFailsInPlace", true, true, nullptr, [](bool) { return Fails(EIO); },
                  {"file sees new text"}, "Stream write error", "new text"},
        // The new text is in place, but whether it survives a crash is not known.
        TSyncCase{"FolderSyncFails", true, false, nullptr, [](bool folder) { return folder ? Fails(EIO) : 0; },
                  {"file sees earlier", "folder sees new text"}, "Stream write error", "new text"},
        TSyncCase{"FolderSyncUnsupported", true, false, nullptr,
                  [](bool folder) { return folder ? Fails(EINVAL) : 0; },
                  {"file sees earlier", "folder sees new text"}, nullptr, "new text"}),
    [](const ::testing::TestParamInfo<TSyncCase>& info) { return std::string(info.param.Name); });

}  // namespace
