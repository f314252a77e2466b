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
// or the folder takes no new file; a FIFO or a device is written to, never replaced.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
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
// MAXSYMLINKS); a longer chain is left to the system, which refuses it.
constexpr int kMaxLinks = 40;

// Names tried for the temporary file: 64 random bits clash only when someone plants names.
constexpr int kTemporaryNameTries = 16;

// The bits a replacement takes over: read, write and execute for owner, group and others. The
// set-user-ID, set-group-ID and sticky bits are not carried onto new content.
constexpr mode_t kPermissionBits = 0777;

// An open file descriptor, closed when it goes out of scope unless closed before.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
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

// Creates or empties the file at path and writes text into it, with no new file on the way:
// for what must not be replaced (a FIFO, a device) and what the system refuses anyway (a
// directory, a path it cannot follow). Returns the failure "Cannot create output file.".
// Fatal: as write_into.
std::optional<ConvertFailure> write_directly(const std::string& path, std::string_view text) {
  Descriptor out{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
  if (out.get() < 0) return ConvertFailure{kCannotCreate};
  write_into(out, text);
  return std::nullopt;
}

// Empties the open regular file and writes text into it. Returns the failure "Cannot create
// output file." when it cannot be emptied. Fatal: as write_into.
std::optional<ConvertFailure> write_in_place(Descriptor& out, std::string_view text) {
  if (::ftruncate(out.get(), 0) != 0) return ConvertFailure{kCannotCreate};
  write_into(out, text);
  return std::nullopt;
}

// The folder part of a path with its last slash ("a/b" gives "a/", "/b" gives "/", "b" gives
// ""), so that folder + name names an entry beside the path's own.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// True when the path ends in a name that a file can take: not empty, no trailing slash, not "."
// or "..". Other paths name a directory or nothing.
bool names_an_entry(const std::string& path) {
  const std::string_view name = std::string_view(path).substr(folder_of(path).size());
  return !name.empty() && name != "." && name != "..";
}

// The path that path stands for once its trailing symbolic links are followed, a relative link
// being read from the link's own folder. It may not exist yet: a dangling link names the file to
// create. Absent when a link cannot be read, the chain is longer than kMaxLinks, or a name is
// not one a file can take.
std::optional<std::string> link_target(std::string path) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    if (!names_an_entry(path)) return std::nullopt;
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
      if (errno == ENOENT) return path;
      return std::nullopt;
    }
    if (!S_ISLNK(entry.st_mode)) return path;
    // One byte more than the link's size shows a link that changed (or whose size the file
    // system does not tell) as a read that fills the buffer.
    std::string text(static_cast<std::size_t>(entry.st_size) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    if (n < 0 || static_cast<std::size_t>(n) >= text.size()) return std::nullopt;
    text.resize(static_cast<std::size_t>(n));
    path = !text.empty() && text.front() == '/' ? std::move(text) : folder_of(path) + text;
  }
  return std::nullopt;
}

// A new file in a folder, to be renamed over the output once the document is whole in it;
// removed when it goes out of scope unless renamed.
class TemporaryFile {
 public:
  // Creates the file exclusively (an entry already there, a symbolic link included, is never
  // opened) under a name no one can foresee, with mode less the umask, as for any new file.
  // Absent when the folder admits no new file.
  static std::optional<TemporaryFile> create(const std::string& folder, mode_t mode) {
    std::random_device random;
    for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
      const std::uint64_t bits = (std::uint64_t{random()} << 32) ^ random();
      char name[40];
      std::snprintf(name, sizeof name, ".lineweave-%016" PRIx64 ".tmp", bits);
      std::string path = folder + name;
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) return std::optional<TemporaryFile>(std::in_place, fd, std::move(path));
      if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
  }

  TemporaryFile(int fd, std::string path) : file_(fd), path_(std::move(path)) {}
  TemporaryFile(TemporaryFile&& other) noexcept
      : file_(std::move(other.file_)), path_(std::exchange(other.path_, {})) {}
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  int fd() const { return file_.get(); }

  // Writes text, flushes it to the disk and closes the file; false when any of them fails.
  bool write_whole(std::string_view text) {
    const bool written = write_all(file_.get(), text) && flush(file_.get());
    const bool closed = file_.close();
    return written && closed;
  }

  // Renames the file over target (an atomic replacement); false, with the file still to be
  // removed, when the system refuses.
  bool rename_over(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  Descriptor file_;
  std::string path_;  // empty once renamed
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

// Makes a rename into folder durable. Best effort: the document is in place whatever this gives.
void sync_folder(const std::string& folder) {
  const char* name = folder.empty() ? "." : folder.c_str();
  Descriptor dir{::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.get() >= 0) ::fsync(dir.get());
}

// Writes text as the new file target (which need not exist: a new file, or the target of a
// dangling link). Returns the failure "Cannot create output file.".
// Fatal: "failed to write file." when a write, the flush or the close is refused.
std::optional<ConvertFailure> write_new(const std::string& target, std::string_view text) {
  const std::string folder = folder_of(target);
  // 0666 as a file created directly gets: the system takes the umask off.
  std::optional<TemporaryFile> temporary = TemporaryFile::create(folder, 0666);
  if (!temporary) return ConvertFailure{kCannotCreate};
  if (!temporary->write_whole(text)) huemesh::fatal(kWriteFailed, kFatalErrorFile);
  if (!temporary->rename_over(target)) return ConvertFailure{kCannotCreate};
  sync_folder(folder);
  return std::nullopt;
}

// Replaces the existing regular file reached through path (target, with its links followed)
// by text. Written in place instead, as the only way left, when the folder takes no new file,
// the replacement could not keep the file's owner and group, or the rename is refused (a file
// mounted on its own). Returns the failure "Cannot create output file." when the file may not
// be written. Fatal: "failed to write file." when a write, the flush or the close is refused.
std::optional<ConvertFailure> replace(const std::string& path, const std::string& target,
                                      std::string_view text) {
  // Opened as before (no O_TRUNC yet): a file the process may not write is refused, even where
  // it could be replaced.
  Descriptor out{::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666)};
  if (out.get() < 0) return ConvertFailure{kCannotCreate};
  struct stat file {};
  if (::fstat(out.get(), &file) != 0) return write_in_place(out, text);
  if (!S_ISREG(file.st_mode)) {  // it became a FIFO or a device since it was looked at
    write_into(out, text);
    return std::nullopt;
  }
  struct stat named {};
  if (::lstat(target.c_str(), &named) != 0 || file.st_dev != named.st_dev ||
      file.st_ino != named.st_ino) {
    return write_in_place(out, text);  // the links changed under us: write what was opened
  }
  const std::string folder = folder_of(target);
  std::optional<TemporaryFile> temporary = TemporaryFile::create(folder, 0600);
  if (!temporary || !take_over_owner_and_mode(temporary->fd(), file)) {
    temporary.reset();
    return write_in_place(out, text);
  }
  if (!temporary->write_whole(text)) huemesh::fatal(kWriteFailed, kFatalErrorFile);
  if (!temporary->rename_over(target)) {
    temporary.reset();
    return write_in_place(out, text);
  }
  sync_folder(folder);
  return std::nullopt;
}

// Writes the document to output_path (see convert_image_to_svg).
std::optional<ConvertFailure> write_document(const std::string& output_path,
                                             std::string_view text) {
  // stat follows the links as the system's open would, with the same refusals (a link in a
  // sticky folder that the system will not follow, a folder that cannot be searched).
  struct stat seen {};
  const bool exists = ::stat(output_path.c_str(), &seen) == 0;
  const bool missing = !exists && errno == ENOENT;
  const std::optional<std::string> target = link_target(output_path);
  if (target && exists && S_ISREG(seen.st_mode)) return replace(output_path, *target, text);
  if (target && missing) return write_new(*target, text);
  return write_directly(output_path, text);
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
