#include "runtime/text/SaveFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/text/Exception.h"
#include "runtime/text/Folder.h"
#include "runtime/text/Texts.h"

namespace rt {

TSaveSystem::TSaveSystem()
    : Write([](int fd, const void* data, std::size_t size, off_t offset) { return ::pwrite(fd, data, size, offset); }),
      Sync([](int fd) { return ::fsync(fd); }) {}

namespace {

// Links are followed here rather than by the kernel, so that a dangling one
// still names the file to create; the kernel's own limit on a chain of links.
constexpr int kMaxLinkHops = 40;
// The temporary file's name is this and kTempRandomChars characters, however
// long the target's name is.
constexpr std::string_view kTempPrefix = ".faceid-";
constexpr int kTempRandomChars = 6;
// Fresh names tried before giving up; a clash is already unlikely.
constexpr int kTempNameTries = 100;
// What a saved file keeps of the earlier mode: its permission bits and the
// sticky bit. Setuid and setgid go, as the kernel drops them when such a
// file is written.
constexpr mode_t kKeptModeBits = 01777;
constexpr mode_t kSetIdBits = S_ISUID | S_ISGID;
// Reads of a file's attribute names while someone keeps adding to them.
constexpr int kListTries = 4;
// The rwx bits of one class, shifted down.
constexpr unsigned kMayWrite = 2u;
constexpr unsigned kMaySearch = 1u;

[[noreturn]] void CannotCreate(const std::string& path) {
  throw Exception(FormatMessage(Text(TextId::CannotCreateFile).c_str(), path));
}

[[noreturn]] void WriteError() { throw Exception(Text(TextId::StreamWriteError)); }

std::string NameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with every link in its last part followed, a dangling one too;
// nothing for a loop or a link that cannot be read.
std::optional<std::string> FollowLinks(std::string path) {
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char link[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) return std::nullopt;
    std::string next(link, static_cast<std::size_t>(n));
    // A relative link is read from the link's own folder.
    std::size_t slash = path.find_last_of('/');
    if (next.front() != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    path = std::move(next);
  }
  return std::nullopt;
}

bool InGroup(gid_t gid) {
  if (gid == ::getegid()) return true;
  int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  count = ::getgroups(count, groups.data());
  return count > 0 && std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

// The rwx bits that apply to this process, picked as the kernel picks them:
// the owner's, else the group's, else the others'. Root gets no exemption,
// so that what its user protected stays protected for root as well.
unsigned BitsFor(const struct stat& st) {
  if (st.st_uid == ::geteuid()) return (st.st_mode >> 6) & 7u;
  if (InGroup(st.st_gid)) return (st.st_mode >> 3) & 7u;
  return st.st_mode & 7u;
}

// Whether the file carries extended attributes (an ACL among them) that a
// fresh file would not get. Security labels do not count: the system gives
// every new file its own. When the list cannot be read, assume there are.
bool HasOwnAttributes(const std::string& path) {
  std::vector<char> names;
  bool listed = false;
  for (int attempt = 0; attempt < kListTries && !listed; ++attempt) {
    ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size < 0) return errno != ENOTSUP;
    if (size == 0) return false;
    names.resize(static_cast<std::size_t>(size));
    size = ::listxattr(path.c_str(), names.data(), names.size());
    if (size < 0 && errno != ERANGE) return true;  // ERANGE: the list grew meanwhile
    if (size >= 0) {
      names.resize(static_cast<std::size_t>(size));
      listed = true;
    }
  }
  if (!listed) return true;
  constexpr std::string_view kSecurity = "security.";
  for (std::size_t at = 0; at < names.size();) {
    std::string_view name(names.data() + at);
    if (name.substr(0, kSecurity.size()) != kSecurity) return true;
    at += name.size() + 1;
  }
  return false;
}

std::uint64_t Noise() {
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value))
    value = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<std::uint64_t>(::getpid()) << 40);
  return value;
}

// An open file, closed when done with. A temporary one is removed as well,
// unless it was renamed into place.
struct TOpenFile {
  int Fd = -1;
  std::string Temporary;
  TOpenFile() = default;
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;
  ~TOpenFile() {
    if (Fd >= 0) ::close(Fd);
    if (!Temporary.empty()) ::unlink(Temporary.c_str());
  }
  // Closing reports what a delayed write failed with.
  int Close() { return ::close(std::exchange(Fd, -1)); }
};

// Opens a file of a fresh name in the folder; Fd stays -1, with errno set,
// when none could be made. O_EXCL and O_NOFOLLOW: the name is never an
// existing file or a link someone planted.
void CreateTemporary(const std::string& folder, mode_t mode, TOpenFile& temp) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::uint64_t kCharCount = sizeof kChars - 1;
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    std::string path = folder + "/" + std::string(kTempPrefix);
    std::uint64_t noise = Noise();
    for (int i = 0; i < kTempRandomChars; ++i, noise /= kCharCount) path += kChars[noise % kCharCount];
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      temp.Fd = fd;
      temp.Temporary = std::move(path);
      return;
    }
    if (errno != EEXIST) return;
  }
}

void WriteAll(int fd, std::string_view bytes, const TSaveSystem& system) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = system.Write(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) WriteError();
    done += static_cast<std::size_t>(n);
  }
}

// The rename is an entry of the folder: until the folder is synced, a crash
// may bring back the earlier file, or no file at all.
void SyncFolder(const std::string& folder, const TSaveSystem& system) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that may not be read cannot be synced; the save itself is done.
  if (fd < 0) return;
  const int result = system.Sync(fd);
  const int error = errno;
  ::close(fd);
  // EINVAL: the filesystem does not sync folders.
  if (result != 0 && error != EINVAL) WriteError();
}

// Writes a new file beside the target and renames it over the target. False,
// with nothing changed, when the target must be written in place after all.
bool Replace(const std::string& path, const std::string& target, const std::string& folder, std::string_view bytes,
             const struct stat* earlier, const TSaveSystem& system) {
  // A new file gets the umask, or the folder's default ACL, as any new file
  // does; a replaced file's bits are set once it exists.
  TOpenFile temp;
  CreateTemporary(folder, earlier ? 0600 : 0666, temp);
  if (temp.Fd < 0) {
    // In place: the kernel refused a new name where the bits allowed one (an
    // ACL), while the file itself may still be written.
    if (earlier && (errno == EACCES || errno == EPERM)) return false;
    CannotCreate(path);
  }
  if (earlier) {
    struct stat fresh {};
    if (::fstat(temp.Fd, &fresh) != 0) CannotCreate(path);
    // In place: a new file would belong to another user or group than the
    // earlier one (another user's file in a shared folder, a folder whose
    // new files take its group).
    if (fresh.st_uid != earlier->st_uid || fresh.st_gid != earlier->st_gid) return false;
    if (::fchmod(temp.Fd, earlier->st_mode & kKeptModeBits) != 0) CannotCreate(path);
  }
  WriteAll(temp.Fd, bytes, system);
  if (system.Sync(temp.Fd) != 0 || temp.Close() != 0) WriteError();
  if (::rename(temp.Temporary.c_str(), target.c_str()) != 0) CannotCreate(path);
  temp.Temporary.clear();
  SyncFolder(folder, system);
  return true;
}

void WriteInPlace(const std::string& path, const std::string& target, std::string_view bytes,
                  const struct stat& judged, const TSaveSystem& system) {
  // O_NONBLOCK: should a FIFO have taken the file's place, the open does not wait.
  int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) CannotCreate(path);
  TOpenFile file;
  file.Fd = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != judged.st_dev || st.st_ino != judged.st_ino)
    CannotCreate(path);
  // Reserving the blocks first lets a full disk fail before a byte of the
  // earlier text is overwritten; filesystems without it just write.
  const auto size = static_cast<off_t>(bytes.size());
  if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
    WriteError();
  WriteAll(fd, bytes, system);
  if (::ftruncate(fd, size) != 0) WriteError();
  // The kernel drops setuid (and setgid) on writing, but not for a writer
  // with the right to keep them, such as root: drop them here. EPERM: not
  // the owner, and then the kernel has dropped them already.
  if ((st.st_mode & kSetIdBits) != 0 && ::fchmod(fd, st.st_mode & kKeptModeBits) != 0 && errno != EPERM)
    WriteError();
  if (system.Sync(fd) != 0 || file.Close() != 0) WriteError();
}

}  // namespace

void SaveFile(const std::string& path, std::string_view bytes, const TSaveSystem& system) {
  const std::optional<std::string> followed = FollowLinks(path);
  if (!followed || NameOf(*followed).empty()) CannotCreate(path);
  const std::string& target = *followed;
  const std::string folder = FolderOf(target);

  struct stat folderStat {};
  if (::stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) CannotCreate(path);
  const bool folderTakesNames = (BitsFor(folderStat) & (kMayWrite | kMaySearch)) == (kMayWrite | kMaySearch);

  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT || !folderTakesNames) CannotCreate(path);
    Replace(path, target, folder, bytes, nullptr, system);
    return;
  }
  // A report is a file. A FIFO would hold the window until someone read it,
  // and a device would take the text elsewhere (a disk device: over its data).
  if (!S_ISREG(st.st_mode)) CannotCreate(path);
  if ((BitsFor(st) & kMayWrite) == 0) CannotCreate(path);

  // In place, when replacing would cut the file off from its other names,
  // lose its extended attributes or ACL, or add a name to a folder whose
  // bits forbid it. The owner and group rule needs the new file: Replace
  // checks it.
  const bool inPlace = st.st_nlink > 1 || HasOwnAttributes(target) || !folderTakesNames;
  if (!inPlace && Replace(path, target, folder, bytes, &st, system)) return;
  WriteInPlace(path, target, bytes, st, system);
}

}  // namespace rt
