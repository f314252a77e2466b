// The file pipeline: an image file in, an SVG file out. The output file is touched only once the
// whole document text exists: writing the text can still fail (a path precision the number text
// refuses), and a call that fails must leave an existing file exactly as it was. For the same
// reason the text goes into a new file beside the output, which is flushed to the disk and only
// then renamed over the output path: a write refused half-way (a full disk, a file-size limit)
// costs nothing but the new file, which is removed.
//
// What a writer's users expect of the output path still holds: a symbolic link stays and its
// target is replaced; a new file gets the bits the umask gives; a replaced file keeps its owner,
// group and permission bits, or is written in place when the replacement could not keep them
// or the folder refuses new files; a FIFO or a device is written to, never replaced.
//
// The output path is walked here name by name, each name looked up once in a folder already
// held open, instead of being handed to the system by name again after a look: so the place
// that was checked is the place the document goes, and the links on the way are followed by
// this code, under the rule of may_use. A name that changes between two steps is looked at
// again or replaced, never followed unseen.

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string_view>
#include <utility>

#include "converter/convert.hpp"
#include "decode/decode.hpp"
#include "huemesh/fatal.hpp"

namespace lineweave {
namespace {

constexpr const char* kFatalErrorFile = "src/converter/file_pipeline";
constexpr const char* kCannotCreate = "Cannot create output file.";
constexpr const char* kWriteFailed = "failed to write file.";

// Symbolic links followed from the output path, as many as Linux follows in one path (its
// MAXSYMLINKS); a longer chain is refused, as the system refuses it.
constexpr int kMaxLinks = 40;

// The longest output path taken, as the system's open takes it (PATH_MAX bytes with the closing
// NUL). A walk by names would reach further; a longer path is refused as open refuses it.
constexpr std::size_t kMaxPathLength = PATH_MAX - 1;

// Names tried for the temporary file: 64 random bits clash only when someone plants names.
constexpr int kTemporaryNameTries = 16;

// The bits a replacement takes over: read, write and execute for owner, group and others. The
// set-user-ID, set-group-ID and sticky bits are not carried onto new content.
constexpr mode_t kPermissionBits = 0777;

// A folder anyone may write in but only an entry's owner may remove from (/tmp), where entries
// of other users are not used (see may_use).
constexpr mode_t kSharedFolderBits = S_ISVTX | S_IWOTH;

// An open file descriptor, closed when it goes out of scope unless closed before.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // True when the close succeeded (a delayed write error shows here).
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// Writes all of text to fd, retrying short writes; false when the system refuses.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Flushes fd's data to the disk. A file system that cannot flush a file (EINVAL) has written
// all it will.
bool flush(int fd) {
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    return errno == EINVAL;
  }
  return true;
}

// Writes text into the open output and closes it.
// Fatal: "failed to write file." when a write or the close is refused; the file then holds what
// was written before.
void write_into(Descriptor& out, std::string_view text) {
  const bool written = write_all(out.get(), text);
  const bool closed = out.close();
  if (!written || !closed) huemesh::fatal(kWriteFailed, kFatalErrorFile);
}

// Empties the open regular file and writes text into it. Returns the failure "Cannot create
// output file." when it cannot be emptied. Fatal: as write_into.
std::optional<ConvertFailure> write_in_place(Descriptor& out, std::string_view text) {
  if (::ftruncate(out.get(), 0) != 0) return ConvertFailure{kCannotCreate};
  write_into(out, text);
  return std::nullopt;
}

// 64 random bits, for a name no one can foresee.
std::uint64_t random_bits() {
  std::random_device random;
  return (std::uint64_t{random()} << 32) ^ random();
}

// True when error, from creating a file in a folder, is the folder's own refusal (its
// permissions, an immutable folder, a read-only file system), which only writing in place gets
// round; not the want of room (no inode left, a quota reached: a full disk, where emptying the
// file first could lose it, and which another user can bring about in a shared folder) or of
// descriptors.
bool refuses_new_files(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// A new file in a folder, to be renamed over the output once the document is whole in it;
// removed when it goes out of scope unless renamed. The folder's descriptor must stay open as
// long as the file is held.
class TemporaryFile {
 public:
  // Creates the file exclusively (an entry already there, a symbolic link included, is never
  // opened) under a name no one can foresee, with mode less the umask, as for any new file.
  // Absent, with errno set, when the folder admits no new file.
  static std::optional<TemporaryFile> create(int folder, mode_t mode) {
    for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
      char name[40];
      std::snprintf(name, sizeof name, ".lineweave-%016" PRIx64 ".tmp", random_bits());
      const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) return std::optional<TemporaryFile>(std::in_place, folder, fd, name);
      if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
  }

  TemporaryFile(int folder, int fd, std::string name)
      : folder_(folder), file_(fd), name_(std::move(name)) {}
  TemporaryFile(TemporaryFile&& other) noexcept
      : folder_(other.folder_),
        file_(std::move(other.file_)),
        name_(std::exchange(other.name_, {})) {}
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile() {
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  }

  int fd() const { return file_.get(); }

  // Writes text, flushes it to the disk and closes the file; false when any of them fails.
  bool write_whole(std::string_view text) {
    const bool written = write_all(file_.get(), text) && flush(file_.get());
    const bool closed = file_.close();
    return written && closed;
  }

  // Renames the file over the entry name of its folder, whatever that entry is now (a link is
  // replaced, not followed): an atomic replacement. False, with the file still to be removed,
  // when the system refuses.
  bool rename_over(const std::string& name) {
    if (::renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

 private:
  int folder_;
  Descriptor file_;
  std::string name_;  // empty once renamed
};

// Gives the replacement the owner, group and permission bits of the file it replaces. False
// when the system will not (only the superuser gives a file away, only a member takes a group):
// the file is then written in place rather than change hands.
bool take_over_owner_and_mode(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  return ::fchmod(fd, old.st_mode & kPermissionBits) == 0;
}

// Makes a rename into folder durable. Best effort: the document is in place whatever this gives
// (a folder that may be searched but not read cannot be opened for it).
void sync_folder(int folder) {
  Descriptor readable{::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (readable.get() >= 0) ::fsync(readable.get());
}

// Writes text as the new file name in folder, whatever is there by then. Returns the failure
// "Cannot create output file.".
// Fatal: "failed to write file." when a write, the flush or the close is refused.
std::optional<ConvertFailure> write_new(int folder, const std::string& name,
                                        std::string_view text) {
  // 0666 as a file created directly gets: the system takes the umask off.
  std::optional<TemporaryFile> temporary = TemporaryFile::create(folder, 0666);
  if (!temporary) return ConvertFailure{kCannotCreate};
  if (!temporary->write_whole(text)) huemesh::fatal(kWriteFailed, kFatalErrorFile);
  if (!temporary->rename_over(name)) return ConvertFailure{kCannotCreate};
  sync_folder(folder);
  return std::nullopt;
}

// Replaces the regular file out, open for writing from the entry name in folder, by text.
// Written in place instead, as the only way left, when the folder refuses new files, the
// replacement could not keep the file's owner and group, or the rename is refused (a file
// mounted on its own). Returns the failure "Cannot create output file." when no new file can
// be made for another reason (a full disk leaves the file as it was) or the file cannot be
// emptied. Fatal: "failed to write file." when a write, the flush or the close is refused.
std::optional<ConvertFailure> replace(int folder, const std::string& name, Descriptor& out,
                                      const struct stat& file, std::string_view text) {
  std::optional<TemporaryFile> temporary = TemporaryFile::create(folder, 0600);
  if (!temporary && !refuses_new_files(errno)) return ConvertFailure{kCannotCreate};
  if (!temporary || !take_over_owner_and_mode(temporary->fd(), file)) {
    temporary.reset();
    return write_in_place(out, text);
  }
  if (!temporary->write_whole(text)) huemesh::fatal(kWriteFailed, kFatalErrorFile);
  if (!temporary->rename_over(name)) {
    temporary.reset();
    return write_in_place(out, text);
  }
  sync_folder(folder);
  return std::nullopt;
}

// Writes text to the existing file out, opened from the entry name in folder, whose status is
// file: a regular file is replaced, anything else (a FIFO, a device) written to. Returns and
// fatal: as replace.
std::optional<ConvertFailure> write_existing(int folder, const std::string& name,
                                             Descriptor& out, const struct stat& file,
                                             std::string_view text) {
  if (S_ISREG(file.st_mode)) return replace(folder, name, out, file, text);
  write_into(out, text);
  return std::nullopt;
}

// Writes text to out, opened through a link of /proc: what that leads to has no name here to
// put a replacement under, so a regular file is written in place. Returns and fatal: as
// write_in_place.
std::optional<ConvertFailure> write_through_proc(Descriptor& out, std::string_view text) {
  struct stat file {};
  if (::fstat(out.get(), &file) == 0 && !S_ISREG(file.st_mode)) {
    write_into(out, text);
    return std::nullopt;
  }
  return write_in_place(out, text);
}

// The system's rules for shared folders (fs.protected_symlinks, and fs.protected_fifos and
// fs.protected_regular for an open that may create the file, as the earlier writer's did),
// applied here whatever the machine's setting (the default of many distributions, but not of
// all): in a sticky folder that anyone may write in, a link is followed, and an entry written
// to, only when it belongs to the caller or to the folder's owner. Otherwise another user could
// plant a link at a missing output path in a shared folder (/tmp) and have the document replace
// a file of the caller's, or plant a FIFO or a file there and read the document. No other user
// can put anything else in place of an entry that passes: the sticky bit lets only its owner and
// the folder's remove it.
bool may_use(int folder, const struct stat& entry) {
  if (entry.st_uid == ::geteuid()) return true;
  struct stat status {};
  if (::fstat(folder, &status) != 0) return false;
  return (status.st_mode & kSharedFolderBits) != kSharedFolderBits ||
         status.st_uid == entry.st_uid;
}

// True when folder is on /proc, whose links (/proc/self/fd/1, where /dev/stdout leads) are the
// system's own: they lead to open files that may have no path at all (a pipe), so only the
// system can follow them, and no other user can plant one.
bool on_proc(int folder) {
  struct statfs file_system {};
  return ::fstatfs(folder, &file_system) == 0 && file_system.f_type == PROC_SUPER_MAGIC;
}

// An entry of a folder as itself (a link is not followed), open without read or write rights,
// as a path walk asks none: its status and, for a link, its text belong to this one entry,
// whatever the name holds a moment later.
struct Entry {
  Descriptor fd;
  struct stat status;
};

// The entry name in folder; absent (errno set) when there is none or it cannot be reached.
std::optional<Entry> look_at(int folder, const std::string& name) {
  Entry entry{Descriptor{::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)}, {}};
  if (entry.fd.get() < 0 || ::fstat(entry.fd.get(), &entry.status) != 0) return std::nullopt;
  return entry;
}

// The text of the link entry; absent when it cannot be read or is empty (it names nothing).
std::optional<std::string> text_of(const Entry& link) {
  char text[PATH_MAX];
  const ssize_t n = ::readlinkat(link.fd.get(), "", text, sizeof text);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) return std::nullopt;
  return std::string(text, static_cast<std::size_t>(n));
}

// The folder a path is walked from: the root for an absolute path, else the working folder.
Descriptor start_of(std::string_view path) {
  return Descriptor{::open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)};
}

// Writes the document to output_path (see convert_image_to_svg), walking the path as the
// system would: each name is opened in the folder before it, a folder on the way with
// O_NOFOLLOW; the last name is looked at as itself, checked with may_use, and only then opened
// for writing, with O_NOFOLLOW and never O_CREAT (a missing file is a new file, written through
// a temporary file); a link met on the way is looked at as itself, checked with may_use, and its
// text walked on from its own folder.
std::optional<ConvertFailure> write_document(const std::string& output_path,
                                             std::string_view text) {
  if (output_path.empty() || output_path.size() > kMaxPathLength) {
    return ConvertFailure{kCannotCreate};
  }
  std::string rest = output_path;  // the names still to walk from folder
  Descriptor folder = start_of(rest);
  if (folder.get() < 0) return ConvertFailure{kCannotCreate};
  for (int links = 0;;) {
    const std::size_t begin = rest.find_first_not_of('/');
    // A path that ends in a slash names a folder, which takes no document.
    if (begin == std::string::npos) return ConvertFailure{kCannotCreate};
    const std::size_t end = std::min(rest.find('/', begin), rest.size());
    const std::string name = rest.substr(begin, end - begin);
    rest.erase(0, end);

    std::optional<Entry> entry;
    if (!rest.empty()) {
      Descriptor next{
          ::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
      if (next.get() >= 0) {
        folder = std::move(next);
        continue;
      }
      if (errno != ENOTDIR) return ConvertFailure{kCannotCreate};
      // A link, or a file; gone since, the folder on the way is missing.
      entry = look_at(folder.get(), name);
      if (!entry) return ConvertFailure{kCannotCreate};
      if (S_ISDIR(entry->status.st_mode)) {  // it became one since it was opened
        folder = std::move(entry->fd);
        continue;
      }
    } else {
      entry = look_at(folder.get(), name);
      if (!entry) {
        if (errno == ENOENT) return write_new(folder.get(), name, text);
        return ConvertFailure{kCannotCreate};
      }
      if (!S_ISLNK(entry->status.st_mode)) {
        // Checked before the open, which would wait for a reader on a FIFO.
        if (!may_use(folder.get(), entry->status)) return ConvertFailure{kCannotCreate};
        Descriptor out{::openat(folder.get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC)};
        if (out.get() < 0 && errno != ENOENT && errno != ELOOP) {
          return ConvertFailure{kCannotCreate};
        }
        struct stat opened {};
        if (out.get() >= 0 && ::fstat(out.get(), &opened) == 0 &&
            opened.st_dev == entry->status.st_dev && opened.st_ino == entry->status.st_ino) {
          return write_existing(folder.get(), name, out, opened, text);
        }
        // It changed between the look and the open: looked at again. A name that keeps changing
        // counts as links, so that the walk ends.
        if (++links > kMaxLinks) return ConvertFailure{kCannotCreate};
        rest = name;
        continue;
      }
    }

    if (!S_ISLNK(entry->status.st_mode)) return ConvertFailure{kCannotCreate};
    if (++links > kMaxLinks) return ConvertFailure{kCannotCreate};
    if (!may_use(folder.get(), entry->status)) return ConvertFailure{kCannotCreate};
    if (on_proc(folder.get())) {
      // Followed by the system, as only it can; what it leads to is still written as above.
      if (!rest.empty()) {
        folder = Descriptor{
            ::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
        if (folder.get() < 0) return ConvertFailure{kCannotCreate};
        continue;
      }
      Descriptor out{::openat(folder.get(), name.c_str(), O_WRONLY | O_CLOEXEC)};
      if (out.get() < 0) return ConvertFailure{kCannotCreate};
      return write_through_proc(out, text);
    }
    std::optional<std::string> target = text_of(*entry);
    if (!target) return ConvertFailure{kCannotCreate};
    if (target->starts_with('/')) {
      folder = start_of(*target);
      if (folder.get() < 0) return ConvertFailure{kCannotCreate};
    }
    rest.insert(0, *target);
  }
}

}  // namespace

std::optional<ConvertFailure> convert_image_to_svg(const std::string& input_path,
                                                   const std::string& output_path,
                                                   const ConvertOptions& options) {
  std::optional<decode::RgbaImage> decoded = decode::decode_file(input_path);
  if (!decoded) return ConvertFailure{"No image file found at specified input path"};
  huemesh::ColorImage image{std::move(decoded->pixels), decoded->width, decoded->height};
  decoded.reset();

  std::variant<SvgFile, ConvertFailure> result = convert(std::move(image), options);
  if (auto* failure = std::get_if<ConvertFailure>(&result)) return std::move(*failure);
  const std::string text = std::get<SvgFile>(result).to_string();
  result = ConvertFailure{};  // the paths are no longer needed while the file is written

  // A path with a NUL in it names no file the system can create.
  if (output_path.find('\0') != std::string::npos) return ConvertFailure{kCannotCreate};
  return write_document(output_path, text);
}

}  // namespace lineweave
