#pragma once
// Saving a file as a careful editor does: whatever happens, the user never
// finds a half-written file without having been told, and a save never
// undoes what the user set up around the file.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace rt {

// The system calls of a save that a test may watch or fail. Both default to
// the real calls.
struct TSaveSystem {
  // pwrite(2): writes at an offset; -1 with errno on failure.
  std::function<ssize_t(int fd, const void* data, std::size_t size, off_t offset)> Write;
  // fsync(2), for the written file and, after a rename, for its folder.
  std::function<int(int fd)> Sync;

  TSaveSystem();
};

// Makes `path` hold exactly `bytes` (no conversion, no byte-order mark).
//
// Where it writes:
// - A symbolic link is followed, also a dangling one: the save goes to the
//   file it names, and the link stays a link.
// - Usually a new file of a short temporary name (".faceid-" and six
//   characters, so that every legal name saves) is written beside the target,
//   synced, renamed over it, and the folder is synced: a failure at any step
//   leaves an earlier file whole, and a crash after the return cannot lose
//   the new text. The new file takes the earlier one's permission bits, or
//   the umask's (and the folder's default ACL) when there was none.
// - The file is written in place instead (overwritten from the start,
//   truncated to the new size and synced) when replacing it would change
//   what it is: it has other hard links; a new file would belong to another
//   user or group; it carries extended attributes or an ACL; or the folder
//   may not get new names while the file may be written. A failure there
//   may leave part of the new text in the file, and is always reported.
// - The setuid and setgid bits are dropped on either road.
//
// What it refuses, with "Cannot create file %s" (%s: `path` as given) and
// nothing touched:
// - a target whose permission bits, as they apply to this process (owner,
//   group or others), do not allow writing; also when running as root;
// - a new file in a folder whose bits do not allow adding a name;
// - anything that is not a regular file (a folder, a FIFO, a device such as
//   /dev/null), a missing folder, a loop of links, a name the system cannot
//   hold.
//
// A failure while writing or syncing throws "Stream write error". Both
// failures are rt::Exception.
void SaveFile(const std::string& path, std::string_view bytes, const TSaveSystem& system = TSaveSystem());

}  // namespace rt
