#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "convert_test_support.hpp"
#include "converter/convert.hpp"
#include "decode/decode.hpp"
#include "test_support.hpp"

// The calls that put the document on the disk, in their order, recorded while a test asks, and
// hooks that change the folder at a chosen moment of the call. These stand in for the C
// library's within the test program (which links the converter in) and pass every call on.
namespace {
std::vector<std::string>* recorded_calls = nullptr;
// Run before the flush of a file: once the output path has been looked at, before the rename.
std::function<void()>* before_file_fsync = nullptr;
// Run before each openat, given the name and the flags.
std::function<void(const char*, int)>* before_openat = nullptr;

// The path of an open folder, as the system tells it.
std::string path_of(int fd) {
  char path[PATH_MAX];
  const ssize_t n =
      ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "?";
}
}  // namespace

extern "C" int fsync(int fd) {
  static const auto next = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  struct stat entry {};
  ::fstat(fd, &entry);
  if (recorded_calls) {
    recorded_calls->push_back(S_ISDIR(entry.st_mode) ? "fsync folder" : "fsync file");
  }
  if (before_file_fsync && S_ISREG(entry.st_mode)) {
    (*std::exchange(before_file_fsync, nullptr))();
  }
  return next(fd);
}

extern "C" int renameat(int from_folder, const char* from, int to_folder, const char* to) noexcept {
  static const auto next = reinterpret_cast<int (*)(int, const char*, int, const char*)>(
      ::dlsym(RTLD_NEXT, "renameat"));
  if (recorded_calls) {
    recorded_calls->push_back("rename " + path_of(from_folder) + "/" + from + " " +
                              path_of(to_folder) + "/" + to);
  }
  return next(from_folder, from, to_folder, to);
}

extern "C" int openat(int folder, const char* name, int flags, ...) {
  static const auto next =
      reinterpret_cast<int (*)(int, const char*, int, ...)>(::dlsym(RTLD_NEXT, "openat"));
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  if (before_openat) {
    std::function<void(const char*, int)>* hook = std::exchange(before_openat, nullptr);
    (*hook)(name, flags);
    before_openat = hook;
  }
  return next(folder, name, flags, mode);
}

namespace lineweave {
namespace {

namespace fs = std::filesystem;

// The user and group "nobody" and "nogroup", that the superuser becomes to meet the permission
// checks it otherwise passes.
constexpr uid_t kNobody = 65534;

// Another user, who owns a shared folder in some tests.
constexpr uid_t kFolderOwner = 1234;

// A file-size limit that every document passes: its XML declaration alone is longer.
constexpr rlim_t kFileSizeLimit = 64;

std::string fixture(const std::string& name) {
  return std::string(LINEWEAVE_TEST_FIXTURES) + "/decode/" + name;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder: a temporary file left behind shows here.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct stat status_of(const fs::path& path) {
  struct stat entry {};
  EXPECT_EQ(::lstat(path.c_str(), &entry), 0) << path;
  return entry;
}

// The document of a picture file, made without the file pipeline.
std::string document_of(const std::string& path) {
  std::optional<decode::RgbaImage> decoded = decode::decode_file(path);
  EXPECT_TRUE(decoded.has_value());
  if (!decoded) return {};
  auto result = convert(huemesh::ColorImage{decoded->pixels, decoded->width, decoded->height},
                        ConvertOptions{});
  EXPECT_TRUE(std::holds_alternative<SvgFile>(result));
  return std::get<SvgFile>(result).to_string();
}

// What a call of the file pipeline came to: "ok", "failure: <message>" or "fatal: <message>".
std::string outcome_of(const std::string& input, const fs::path& output) {
  try {
    const std::optional<ConvertFailure> failure =
        convert_image_to_svg(input, output.string(), ConvertOptions{});
    return failure ? "failure: " + failure->message : "ok";
  } catch (const huemesh::FatalError& error) {
    return std::string("fatal: ") + error.what();
  }
}

// Runs body in a child process (limits, the umask and the user change stay there) and returns
// the text it gives.
std::string in_child(const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_ends[0]);
    const std::string text = body();
    const bool sent = ::write(pipe_ends[1], text.data(), text.size()) ==
                      static_cast<ssize_t>(text.size());
    std::_Exit(sent ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return text;
}

// In a child: the file-size limit, with the signal it raises ignored so that the write fails.
void limit_file_size() {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{kFileSizeLimit, kFileSizeLimit};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// In a child of the superuser: becomes nobody, so that permissions count. False when it cannot.
bool become_nobody() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// In a child: a mount namespace of its own, so that its mounts stay there. False without the
// right to mount.
bool own_mounts() {
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

class FilePipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lineweave_file_pipeline_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    fs::permissions(dir_, fs::perms(0755));  // others (nobody, below) may come in and read
    input_ = (dir_ / "picture.png").string();
    fs::copy_file(fixture("rgba.png"), input_);
    fs::permissions(input_, fs::perms(0644));
    document_ = document_of(input_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string input_;
  std::string document_;
};

TEST_F(FilePipeline, WritesTheDocumentOfTheDecodedPicture) {
  const fs::path out = dir_ / "out.svg";
  ASSERT_EQ(convert_image_to_svg(input_, out.string(), ConvertOptions{}), std::nullopt);
  EXPECT_EQ(read_text(out), document_);
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"picture.png", "out.svg"}));
  // Written again over itself.
  ASSERT_EQ(convert_image_to_svg(input_, out.string(), ConvertOptions{}), std::nullopt);
  EXPECT_EQ(read_text(out), document_);
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"picture.png", "out.svg"}));
}

TEST_F(FilePipeline, FailuresLeaveAnExistingOutputFileUntouched) {
  const fs::path out = dir_ / "out.svg";
  std::ofstream(out) << "keep me";
  for (const std::string& input : {fixture("missing.png"), fixture("rgba.png") + ".jpe",
                                   fixture("flat.jpg").substr(0, fixture("flat.jpg").size() - 4),
                                   fixture("rgba.png") + std::string(1, '\0') + ".png"}) {
    EXPECT_EQ(convert_image_to_svg(input, out.string(), ConvertOptions{}),
              ConvertFailure{"No image file found at specified input path"});
  }
  EXPECT_EQ(read_text(out), "keep me");
}

TEST_F(FilePipeline, AFatalErrorWhileTheTextIsMadeLeavesAnExistingOutputFileUntouched) {
  // The number text refuses precisions above 65535 only when it writes a float coordinate,
  // which happens after the conversion succeeded.
  const fs::path out = dir_ / "out.svg";
  std::ofstream(out) << "keep me";
  ConvertOptions options;
  options.path_precision = 70000;
  EXPECT_FATAL(convert_image_to_svg(fixture("rgba.png"), out.string(), options),
               "Formatting argument out of range");
  EXPECT_EQ(read_text(out), "keep me");
  EXPECT_FATAL(convert_image_to_svg(fixture("rgba.png"), (dir_ / "new.svg").string(), options),
               "Formatting argument out of range");
  EXPECT_FALSE(fs::exists(dir_ / "new.svg"));
}

TEST_F(FilePipeline, AnOutputFileThatCannotBeCreatedIsAFailure) {
  EXPECT_EQ(convert_image_to_svg(fixture("rgba.png"), (dir_ / "no" / "such" / "dir.svg").string(),
                                 ConvertOptions{}),
            ConvertFailure{"Cannot create output file."});
}

TEST_F(FilePipeline, ARefusedWriteIsFatal) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  EXPECT_FATAL(convert_image_to_svg(fixture("rgba.png"), "/dev/full", ConvertOptions{}),
               "failed to write file.");
}

TEST_F(FilePipeline, TheDocumentIsOnTheDiskBeforeItTakesTheOutputsName) {
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "an existing file" : "no file yet");
    const fs::path out = dir_ / "out.svg";
    if (exists) write_text(out, "earlier");
    std::vector<std::string> calls;
    recorded_calls = &calls;
    const std::string outcome = outcome_of(input_, out);
    recorded_calls = nullptr;
    EXPECT_EQ(outcome, "ok");
    // The document is written under a hidden name no one can foresee, beside the output.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "fsync file");
    const std::string prefix = "rename " + (dir_ / ".lineweave-").string();
    const std::string suffix = ".tmp " + out.string();
    ASSERT_EQ(calls[1].size(), prefix.size() + 16 + suffix.size()) << calls[1];
    EXPECT_EQ(calls[1].substr(0, prefix.size()), prefix);
    const std::string random = calls[1].substr(prefix.size(), 16);
    EXPECT_EQ(random.find_first_not_of("0123456789abcdef"), std::string::npos) << random;
    EXPECT_EQ(calls[1].substr(prefix.size() + 16), suffix);
    EXPECT_EQ(calls[2], "fsync folder");
    fs::remove(out);
  }
}

TEST_F(FilePipeline, ARefusedWriteLeavesTheOutputPathAsItWasAndNoTemporaryFile) {
  // The existing file is longer than the limit, as an earlier document would be; a path that
  // held nothing must hold nothing afterwards.
  const std::string earlier(4 * kFileSizeLimit, 'e');
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "an existing file" : "no file yet");
    const fs::path out = dir_ / "out.svg";
    if (exists) write_text(out, earlier);
    const std::set<std::string> before = names_in(dir_);
    EXPECT_EQ(in_child([&] {
                limit_file_size();
                return outcome_of(input_, out);
              }),
              "fatal: failed to write file.");
    EXPECT_EQ(names_in(dir_), before);
    if (exists) {
      EXPECT_EQ(read_text(out), earlier);
    }
    fs::remove(out);
  }
}

TEST_F(FilePipeline, AFullDiskLeavesTheOutputFileAsItWas) {
  // A small file system, filled up once the output file is on it. It is mounted in the child's
  // own mount namespace, so everything is looked at there; it needs the right to mount. The
  // document (9748 bytes) needs more room than the earlier file's page frees.
  const std::string input = std::string(LINEWEAVE_TESTDATA_DIR) + "/icon_weather_32.png";
  const fs::path disk = dir_ / "disk";
  fs::create_directory(disk);
  const std::string seen = in_child([&]() -> std::string {
    if (!own_mounts() || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
      return "cannot mount";
    }
    write_text(disk / "out.svg", "earlier");
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
    std::string found = outcome_of(input, disk / "out.svg");
    found += " | " + read_text(disk / "out.svg") + " |";
    for (const std::string& name : names_in(disk)) found += " " + name;
    return found;
  });
  if (seen == "cannot mount") GTEST_SKIP() << "no right to mount here";
  EXPECT_EQ(seen, "fatal: failed to write file. | earlier | filler out.svg");
}

// A disk full in another way: no file can be added (no inode left, or a quota reached), which
// another user can bring about in a shared folder. The folder does let new files in, so the
// file is not written in place: with room for the document or without (where writing in place
// would leave part of it), the earlier file stays. Needs the right to mount, as above.
TEST_F(FilePipeline, ADiskThatTakesNoMoreFilesLeavesTheOutputFileAsItWas) {
  const std::string input = std::string(LINEWEAVE_TESTDATA_DIR) + "/icon_weather_32.png";
  const fs::path disk = dir_ / "disk";
  fs::create_directory(disk);
  for (const bool room : {true, false}) {
    SCOPED_TRACE(room ? "room for the document" : "no room for it");
    const std::string seen = in_child([&]() -> std::string {
      if (!own_mounts() ||
          ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,nr_inodes=16") != 0) {
        return "cannot mount";
      }
      write_text(disk / "out.svg", "earlier");
      std::ofstream filler(disk / "filler", std::ios::binary);
      const std::string block(4096, 'f');
      while (!room && filler.write(block.data(), block.size()) && filler.flush()) {
      }
      for (int n = 0;; ++n) {
        const int fd = ::open((disk / ("empty" + std::to_string(n))).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) break;
        ::close(fd);
      }
      std::string found = outcome_of(input, disk / "out.svg");
      found += " | " + read_text(disk / "out.svg") + " |";
      for (const std::string& name : names_in(disk)) {
        if (!name.starts_with("empty")) found += " " + name;
      }
      return found;
    });
    if (seen == "cannot mount") GTEST_SKIP() << "no right to mount here";
    EXPECT_EQ(seen, "failure: Cannot create output file. | earlier | filler out.svg");
  }
}

TEST_F(FilePipeline, ANewFileGetsTheBitsTheUmaskLeaves) {
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{027, 0640}, Case{0, 0666}}) {
    SCOPED_TRACE(c.umask);
    const fs::path out = dir_ / "new.svg";
    EXPECT_EQ(in_child([&] {
                ::umask(c.umask);
                return outcome_of(input_, out);
              }),
              "ok");
    EXPECT_EQ(status_of(out).st_mode & 07777, c.mode);
    EXPECT_EQ(read_text(out), document_);
    fs::remove(out);
  }
}

TEST_F(FilePipeline, AReplacedFileKeepsItsOwnerGroupAndPermissionBits) {
  // The superuser gives the file to someone else first: the replacement must go back to them.
  const bool root = ::geteuid() == 0;
  const uid_t owner = root ? 1234 : ::geteuid();
  const gid_t group = root ? 5678 : ::getegid();
  struct Case {
    mode_t mode;
    mode_t kept;
  };
  // Set-user-ID, set-group-ID and sticky bits are not carried onto the new content.
  for (const Case c : {Case{0640, 0640}, Case{0604, 0604}, Case{0755, 0755}, Case{0200, 0200},
                       Case{06750, 0750}}) {
    SCOPED_TRACE(c.mode);
    const fs::path out = dir_ / "out.svg";
    write_text(out, "earlier");
    ASSERT_EQ(::chown(out.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(out.c_str(), c.mode), 0);
    const ino_t earlier = status_of(out).st_ino;
    EXPECT_EQ(outcome_of(input_, out), "ok");
    const struct stat now = status_of(out);
    EXPECT_NE(now.st_ino, earlier) << "replaced, not written in place";
    EXPECT_EQ(now.st_mode & 07777, c.kept);
    EXPECT_EQ(now.st_uid, owner);
    EXPECT_EQ(now.st_gid, group);
    EXPECT_EQ(read_text(out), document_);
    fs::remove(out);
  }
}

TEST_F(FilePipeline, ASymbolicLinkStaysAndItsTargetIsReplacedOrCreated) {
  // Relative links are read from their own folder: a link in sub/ to "target.svg" means
  // sub/target.svg, never a target.svg beside the output path.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, its text
    std::string target;
    bool target_exists;
  };
  const std::string absolute = (dir_ / "target.svg").string();
  const std::vector<Case> cases = {
      {"a link", {{"out.svg", "target.svg"}}, "target.svg", true},
      {"an absolute link", {{"out.svg", absolute}}, "target.svg", true},
      {"a chain", {{"out.svg", "sub/link.svg"}, {"sub/link.svg", "target.svg"}},
       "sub/target.svg", true},
      {"a dangling link", {{"out.svg", "target.svg"}}, "target.svg", false},
      {"a dangling chain", {{"out.svg", "sub/link.svg"}, {"sub/link.svg", "../sub/new.svg"}},
       "sub/new.svg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directory(dir_ / "sub");
    if (c.target_exists) write_text(dir_ / c.target, "earlier");
    for (const auto& [link, text] : c.links) fs::create_symlink(text, dir_ / link);
    const std::set<std::string> here = names_in(dir_);
    const std::set<std::string> beneath = names_in(dir_ / "sub");
    EXPECT_EQ(outcome_of(input_, dir_ / "out.svg"), "ok");
    for (const auto& [link, text] : c.links) {
      EXPECT_TRUE(fs::is_symlink(dir_ / link)) << link;
      EXPECT_EQ(fs::read_symlink(dir_ / link), text) << link;
    }
    EXPECT_EQ(read_text(dir_ / c.target), document_);
    // The target was added where it was missing; nothing else, no temporary file.
    std::set<std::string> added = names_in(dir_);
    for (const std::string& name : names_in(dir_ / "sub")) added.insert("sub/" + name);
    for (const std::string& name : here) added.erase(name);
    for (const std::string& name : beneath) added.erase("sub/" + name);
    EXPECT_EQ(added, c.target_exists ? std::set<std::string>{}
                                     : std::set<std::string>{c.target});
    for (const auto& [link, text] : c.links) fs::remove(dir_ / link);
    fs::remove(dir_ / c.target);
    fs::remove(dir_ / "sub");
  }
}

TEST_F(FilePipeline, OtherHardLinksKeepTheEarlierDocument) {
  const fs::path out = dir_ / "out.svg";
  write_text(out, "earlier");
  fs::create_hard_link(out, dir_ / "other.svg");
  EXPECT_EQ(outcome_of(input_, out), "ok");
  EXPECT_EQ(read_text(out), document_);
  EXPECT_EQ(read_text(dir_ / "other.svg"), "earlier");
}

TEST_F(FilePipeline, WhatIsNotARegularFileIsWrittenToOrRefusedNeverReplaced) {
  // A directory is refused.
  fs::create_directory(dir_ / "folder");
  EXPECT_EQ(outcome_of(input_, dir_ / "folder"), "failure: Cannot create output file.");
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));

  // A device is written to and stays the device.
  if (fs::exists("/dev/null")) {
    EXPECT_EQ(outcome_of(input_, "/dev/null"), "ok");
    EXPECT_TRUE(S_ISCHR(status_of("/dev/null").st_mode));
  }

  // A FIFO takes the document and stays a FIFO. Its reader is open first (without waiting for a
  // writer), so the writer's open does not wait; the document fits in the pipe's buffer.
  const fs::path fifo = dir_ / "fifo.svg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::set<std::string> before = names_in(dir_);
  EXPECT_EQ(outcome_of(input_, fifo), "ok");
  std::string received;
  char buffer[4096];
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, n);
  ::close(reader);
  EXPECT_EQ(received, document_);
  EXPECT_TRUE(S_ISFIFO(status_of(fifo).st_mode));
  EXPECT_EQ(names_in(dir_), before);
}

// The superuser passes every permission check, so these run as nobody in a child process.
class FilePipelineAsNobody : public FilePipeline {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to act as nobody";
    if (in_child([] { return become_nobody() ? "yes" : "no"; }) != "yes") {
      GTEST_SKIP() << "the superuser here cannot become nobody";
    }
    FilePipeline::SetUp();
  }
  // The outcome of a conversion to out as nobody, under the file-size limit if asked.
  std::string convert_as_nobody(const fs::path& out, bool limited) {
    return in_child([&]() -> std::string {
      if (limited) limit_file_size();
      if (!become_nobody()) return "cannot become nobody";
      return outcome_of(input_, out);
    });
  }
};

TEST_F(FilePipelineAsNobody, WhereTheFileCannotBeReplacedItIsWrittenInPlace) {
  struct Case {
    const char* name;
    mode_t folder_mode;
    uid_t file_owner;
    mode_t file_mode;
  };
  // A folder of the superuser that nobody may not write in; a folder anyone may write in,
  // holding a file of the superuser that anyone may write (the replacement would be nobody's).
  for (const Case c : {Case{"a folder that takes no new file", 0755, kNobody, 0644},
                       Case{"a file of another user", 0777, 0, 0666}}) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / "folder";
    const fs::path out = folder / "out.svg";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
    write_text(out, "earlier");
    ASSERT_EQ(::chown(out.c_str(), c.file_owner, c.file_owner), 0);
    ASSERT_EQ(::chmod(out.c_str(), c.file_mode), 0);
    const struct stat earlier = status_of(out);

    EXPECT_EQ(convert_as_nobody(out, false), "ok");
    const struct stat now = status_of(out);
    EXPECT_EQ(now.st_ino, earlier.st_ino);
    EXPECT_EQ(now.st_uid, earlier.st_uid);
    EXPECT_EQ(now.st_gid, earlier.st_gid);
    EXPECT_EQ(now.st_mode, earlier.st_mode);
    EXPECT_EQ(read_text(out), document_);
    EXPECT_EQ(names_in(folder), std::set<std::string>{"out.svg"});

    // Only here a refused write leaves part of the document.
    EXPECT_EQ(convert_as_nobody(out, true), "fatal: failed to write file.");
    EXPECT_EQ(read_text(out), document_.substr(0, kFileSizeLimit));
    EXPECT_EQ(names_in(folder), std::set<std::string>{"out.svg"});
    fs::remove_all(folder);
  }
}

TEST_F(FilePipelineAsNobody, AFileThatMayNotBeWrittenIsRefusedEvenWhereItCouldBeReplaced) {
  const fs::path folder = dir_ / "folder";
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  const fs::path out = folder / "out.svg";
  write_text(out, "earlier");
  ASSERT_EQ(::chmod(out.c_str(), 0644), 0);
  EXPECT_EQ(convert_as_nobody(out, false), "failure: Cannot create output file.");
  EXPECT_EQ(read_text(out), "earlier");
  EXPECT_EQ(names_in(folder), std::set<std::string>{"out.svg"});
}

TEST_F(FilePipeline, AFileMountedOnItsOwnIsWrittenInPlace) {
  // A file bound onto another path (as containers mount single files) cannot be renamed over.
  // The mount lives in the child's own mount namespace; it needs the right to mount.
  const fs::path out = dir_ / "out.svg";
  const fs::path mounted = dir_ / "mounted.svg";
  write_text(out, "the file beneath the mount");
  write_text(mounted, "earlier");
  const std::string outcome = in_child([&]() -> std::string {
    if (!own_mounts() || ::mount(mounted.c_str(), out.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return "cannot mount";
    }
    return outcome_of(input_, out);
  });
  if (outcome == "cannot mount") GTEST_SKIP() << "no right to mount here";
  EXPECT_EQ(outcome, "ok");
  EXPECT_EQ(read_text(mounted), document_);
  EXPECT_EQ(read_text(out), "the file beneath the mount");
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"picture.png", "out.svg", "mounted.svg"}));
}

// A process killed while it writes (SIGKILL, or a power cut) leaves its temporary file, which
// nothing else refers to, and the output path as it was.
TEST_F(FilePipeline, AProcessKilledDuringTheWriteLeavesOnlyItsTemporaryFile) {
  const fs::path out = dir_ / "out.svg";
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "an existing file" : "no file yet");
    if (exists) write_text(out, "earlier");
    const std::set<std::string> before = names_in(dir_);
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::function<void()> die = [] { ::raise(SIGKILL); };
      before_file_fsync = &die;
      outcome_of(input_, out);
      std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    if (exists) {
      EXPECT_EQ(read_text(out), "earlier");
    }
    std::set<std::string> added = names_in(dir_);
    for (const std::string& name : before) added.erase(name);
    ASSERT_EQ(added.size(), 1u);
    const std::string left = *added.begin();
    EXPECT_TRUE(left.starts_with(".lineweave-") && left.ends_with(".tmp")) << left;
    EXPECT_EQ(read_text(dir_ / left), document_);
    fs::remove(dir_ / left);
    fs::remove(out);
  }
}

// The rule the system applies with fs.protected_symlinks, applied whatever the machine's
// setting: in a sticky folder anyone may write in (/tmp), only the caller's links and the
// folder owner's are followed. Each link leads to a file of the caller's outside the folder.
TEST_F(FilePipeline, LinksInASharedFolderAreFollowedOnlyWhenTheCallerOrTheFolderOwnerOwnsThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to give links to other users";
  const uid_t caller = 0;
  const uid_t stranger = kNobody;
  const fs::path mine = dir_ / "mine.svg";
  struct Link {
    std::string name;  // in the shared folder
    std::string text;
    uid_t owner;
  };
  struct Case {
    const char* name;
    mode_t folder_mode;
    uid_t folder_owner;
    std::vector<Link> links;
    std::string output;  // in the shared folder
    bool followed;
  };
  const std::string to_mine = mine.string();
  const std::string to_dir = dir_.string();
  const std::vector<Case> cases = {
      {"the caller's link", 01777, kFolderOwner, {{"out.svg", to_mine, caller}}, "out.svg", true},
      {"the folder owner's link", 01777, kFolderOwner, {{"out.svg", to_mine, kFolderOwner}},
       "out.svg", true},
      {"another user's link", 01777, kFolderOwner, {{"out.svg", to_mine, stranger}}, "out.svg",
       false},
      {"another user's link in the caller's folder", 01777, caller,
       {{"out.svg", to_mine, stranger}}, "out.svg", false},
      {"another user's link to a folder on the way", 01777, kFolderOwner,
       {{"way", to_dir, stranger}}, "way/mine.svg", false},
      {"the caller's link to a folder on the way", 01777, kFolderOwner, {{"way", to_dir, caller}},
       "way/mine.svg", true},
      {"the caller's link to another user's link", 01777, kFolderOwner,
       {{"out.svg", "hop.svg", caller}, {"hop.svg", to_mine, stranger}}, "out.svg", false},
      {"another user's link in a folder that is not sticky", 0777, kFolderOwner,
       {{"out.svg", to_mine, stranger}}, "out.svg", true},
      {"another user's link in a sticky folder others may not write in", 01775, kFolderOwner,
       {{"out.svg", to_mine, stranger}}, "out.svg", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path shared = dir_ / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    write_text(mine, "mine");
    const ino_t earlier = status_of(mine).st_ino;
    for (const Link& link : c.links) {
      fs::create_symlink(link.text, shared / link.name);
      ASSERT_EQ(::lchown((shared / link.name).c_str(), link.owner, link.owner), 0);
    }
    const std::set<std::string> before = names_in(shared);

    EXPECT_EQ(outcome_of(input_, shared / c.output),
              c.followed ? "ok" : "failure: Cannot create output file.");
    EXPECT_EQ(read_text(mine), c.followed ? document_ : "mine");
    if (!c.followed) {
      EXPECT_EQ(status_of(mine).st_ino, earlier);
    }
    for (const Link& link : c.links) {
      EXPECT_EQ(fs::read_symlink(shared / link.name), link.text) << link.name;
      EXPECT_EQ(status_of(shared / link.name).st_uid, link.owner) << link.name;
    }
    EXPECT_EQ(names_in(shared), before);
    fs::remove_all(shared);
  }
}

// The rules the system applies with fs.protected_regular and fs.protected_fifos to a plain open
// that may create the file, applied whatever the machine's setting: in a sticky folder anyone
// may write in, a FIFO or a file that another user planted at the output path takes no document
// (that user would read it, or hold the call on a FIFO with no reader), and the file stays.
TEST_F(FilePipeline, FilesAndFifosInASharedFolderAreWrittenOnlyWhenTheCallerOrFolderOwnerOwnsThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to give files to other users";
  const uid_t caller = 0;
  const uid_t stranger = kNobody;
  struct Case {
    const char* name;
    bool fifo;
    mode_t folder_mode;
    uid_t owner;
    bool written;
  };
  const std::vector<Case> cases = {
      {"the caller's file", false, 01777, caller, true},
      {"the folder owner's file", false, 01777, kFolderOwner, true},
      {"another user's file", false, 01777, stranger, false},
      {"another user's file in a folder that is not sticky", false, 0777, stranger, true},
      {"another user's file in a sticky folder others may not write in", false, 01775, stranger,
       true},
      {"the caller's FIFO", true, 01777, caller, true},
      {"the folder owner's FIFO", true, 01777, kFolderOwner, true},
      {"another user's FIFO", true, 01777, stranger, false},
      {"another user's FIFO in a folder that is not sticky", true, 0777, stranger, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path shared = dir_ / "shared";
    const fs::path out = shared / "out.svg";
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(out.c_str(), 0666), 0);
    } else {
      write_text(out, "earlier");
    }
    ASSERT_EQ(::chown(out.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(out.c_str(), 0666), 0);
    const ino_t earlier = status_of(out).st_ino;
    const std::set<std::string> before = names_in(shared);
    // A reader is there first, so that a writer's open never waits.
    const int reader = c.fifo ? ::open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;

    EXPECT_EQ(outcome_of(input_, out), c.written ? "ok" : "failure: Cannot create output file.");
    if (c.fifo) {
      std::string received;
      char buffer[4096];
      for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, n);
      ::close(reader);
      EXPECT_EQ(received, c.written ? document_ : "");
      EXPECT_TRUE(S_ISFIFO(status_of(out).st_mode));
    } else {
      EXPECT_EQ(read_text(out), c.written ? document_ : "earlier");
    }
    if (!c.written) {
      EXPECT_EQ(status_of(out).st_ino, earlier);
      EXPECT_EQ(status_of(out).st_uid, c.owner);
    }
    EXPECT_EQ(names_in(shared), before);
    fs::remove_all(shared);
  }
}

// The entry that was checked is the one written: one put in its place between the look and the
// open (here by the folder's owner, whom the sticky bit lets) is looked at again, and another
// user's file there is refused as any other.
TEST_F(FilePipeline, AnEntryReplacedAfterTheLookIsCheckedAgain) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to give files to other users";
  const fs::path shared = dir_ / "shared";
  const fs::path out = shared / "out.svg";
  const fs::path planted = shared / "planted.svg";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  write_text(out, "earlier");
  write_text(planted, "another user's");
  ASSERT_EQ(::chown(planted.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
  const ino_t theirs = status_of(planted).st_ino;
  std::function<void(const char*, int)> swap = [&](const char* name, int flags) {
    if (name == std::string("out.svg") && (flags & O_ACCMODE) == O_WRONLY) {
      fs::rename(planted, out);
    }
  };
  before_openat = &swap;
  const std::string outcome = outcome_of(input_, out);
  before_openat = nullptr;
  EXPECT_EQ(outcome, "failure: Cannot create output file.");
  EXPECT_EQ(read_text(out), "another user's");
  EXPECT_EQ(status_of(out).st_ino, theirs);
  EXPECT_EQ(names_in(shared), std::set<std::string>{"out.svg"});
}

// A link that appears at the output path after it was looked at is where the document goes:
// the document replaces the link, and the file the link leads to stays as it was.
TEST_F(FilePipeline, ALinkPlantedAfterTheLookIsReplacedNeverFollowed) {
  const fs::path mine = dir_ / "mine.svg";
  const fs::path out = dir_ / "out.svg";
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "an existing file" : "no file yet");
    write_text(mine, "mine");
    if (exists) write_text(out, "earlier");
    std::function<void()> plant = [&] {
      fs::remove(out);
      fs::create_symlink(mine, out);
    };
    before_file_fsync = &plant;
    const std::string outcome = outcome_of(input_, out);
    before_file_fsync = nullptr;
    EXPECT_EQ(outcome, "ok");
    EXPECT_FALSE(fs::is_symlink(out));
    EXPECT_EQ(read_text(out), document_);
    EXPECT_EQ(read_text(mine), "mine");
    EXPECT_EQ(names_in(dir_), (std::set<std::string>{"picture.png", "mine.svg", "out.svg"}));
    fs::remove(out);
  }
}

// A file that is gone by the time it is opened is a new file: a refused write then leaves no
// file at all, rather than an empty one.
TEST_F(FilePipeline, AFileThatVanishesBeforeItIsOpenedIsANewFile) {
  const fs::path out = dir_ / "out.svg";
  for (const bool limited : {false, true}) {
    SCOPED_TRACE(limited ? "a refused write" : "a write");
    write_text(out, "earlier");
    const std::string outcome = in_child([&] {
      if (limited) limit_file_size();
      std::function<void(const char*, int)> remove = [&](const char* name, int flags) {
        if (name == std::string("out.svg") && (flags & O_ACCMODE) == O_WRONLY) fs::remove(out);
      };
      before_openat = &remove;
      return outcome_of(input_, out);
    });
    if (limited) {
      EXPECT_EQ(outcome, "fatal: failed to write file.");
      EXPECT_EQ(names_in(dir_), std::set<std::string>{"picture.png"});
    } else {
      EXPECT_EQ(outcome, "ok");
      EXPECT_EQ(read_text(out), document_);
      EXPECT_EQ(names_in(dir_), (std::set<std::string>{"picture.png", "out.svg"}));
    }
    fs::remove(out);
  }
}

// A path of exactly length bytes, folder/<folders>/<letter>.svg, whose folders are made. The
// name is short, so that the temporary name beside it (31 bytes) is longer.
fs::path path_of_length(const fs::path& folder, std::size_t length, char letter) {
  constexpr std::size_t kFolderName = 200;
  constexpr std::size_t kLongestName = 255;  // NAME_MAX
  const std::string name = std::string(1, letter) + ".svg";
  const std::size_t folder_length = length - 1 - name.size();
  std::string path = folder.string();
  while (folder_length - path.size() - 1 > kLongestName) {
    path += "/" + std::string(kFolderName, 'd');
    fs::create_directory(path);
  }
  path += "/" + std::string(folder_length - path.size() - 1, 'e');
  fs::create_directory(path);
  return path + "/" + name;
}

// The temporary name beside a long output path does not push the call past the system's
// limit: a new file is made wherever a plain open makes one, and only there.
TEST_F(FilePipeline, ANewFileAtALongPathIsCreatedWhereAPlainOpenCreatesOne) {
  struct Case {
    std::size_t length;
    bool created;
  };
  for (const Case c : {Case{4085, true}, Case{PATH_MAX - 1, true}, Case{PATH_MAX, false}}) {
    SCOPED_TRACE(c.length);
    const fs::path out = path_of_length(dir_, c.length, 'o');
    ASSERT_EQ(out.string().size(), c.length);
    const fs::path plain = path_of_length(dir_, c.length, 'p');
    const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    EXPECT_EQ(fd >= 0, c.created);
    if (fd >= 0) ::close(fd);
    ::unlink(plain.c_str());

    EXPECT_EQ(outcome_of(input_, out), c.created ? "ok" : "failure: Cannot create output file.");
    const std::set<std::string> names = names_in(out.parent_path());
    if (c.created) {
      EXPECT_EQ(read_text(out), document_);
      EXPECT_EQ(names, std::set<std::string>{out.filename().string()});
    } else {
      EXPECT_TRUE(names.empty());
    }
    fs::remove_all(dir_ / *out.lexically_relative(dir_).begin());
  }
}

// /dev/stdout leads through /proc/self/fd/1, a link the system follows to the open file itself,
// which may have no path (a pipe): the document goes there, and a regular file there, having no
// name to put a replacement under, is written in place.
TEST_F(FilePipeline, TheStandardOutputTakesTheDocument) {
  if (!fs::exists("/dev/stdout") || !fs::exists("/proc/self/fd")) {
    GTEST_SKIP() << "no /dev/stdout or /proc here";
  }
  const std::string piped = in_child([&]() -> std::string {
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0) return "no pipe";
    ::close(ends[1]);
    std::string found = outcome_of(input_, "/dev/stdout");
    ::close(STDOUT_FILENO);
    char buffer[4096];
    std::string received;
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, n);
    return found + (received == document_ ? " | the document" : " | " + received);
  });
  EXPECT_EQ(piped, "ok | the document");

  const fs::path out = dir_ / "out.svg";
  write_text(out, std::string(4 * document_.size(), 'e'));
  const ino_t earlier = status_of(out).st_ino;
  EXPECT_EQ(in_child([&]() -> std::string {
              const int fd = ::open(out.c_str(), O_WRONLY | O_CLOEXEC);
              if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) return "cannot open";
              return outcome_of(input_, "/dev/stdout");
            }),
            "ok");
  EXPECT_EQ(read_text(out), document_);
  EXPECT_EQ(status_of(out).st_ino, earlier);
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"picture.png", "out.svg"}));
}

// Another user keeps planting a link at a missing output path in a shared folder and removing it
// again, the link leading to a file of the caller's, while the caller converts: the document
// goes to the output path or the call is refused, and the caller's file never changes.
TEST_F(FilePipelineAsNobody, AnotherUsersLinkComingAndGoingNeverLeadsTheDocumentAway) {
  constexpr int kCalls = 3000;
  const fs::path shared = dir_ / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const fs::path mine = dir_ / "mine.svg";
  write_text(mine, "mine");
  const ino_t earlier = status_of(mine).st_ino;
  const fs::path out = shared / "out.svg";

  const pid_t planter = ::fork();
  if (planter == 0) {
    if (!become_nobody()) std::_Exit(1);
    for (;;) {
      ::symlink(mine.c_str(), out.c_str());
      ::unlink(out.c_str());
    }
  }
  ASSERT_GT(planter, 0);
  struct Stop {
    pid_t pid;
    ~Stop() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } stop{planter};

  int written = 0;
  int refused = 0;
  for (int call = 0; call < kCalls; ++call) {
    const std::string outcome = outcome_of(input_, out);
    if (outcome == "ok") {
      ++written;
      // The document stands where the link came and went; removed so that the path is missing
      // again (the planter may not remove the caller's file from the sticky folder).
      ASSERT_EQ(read_text(out), document_);
      ::unlink(out.c_str());
    } else {
      ASSERT_EQ(outcome, "failure: Cannot create output file.");
      ++refused;
    }
  }
  EXPECT_EQ(read_text(mine), "mine");
  EXPECT_EQ(status_of(mine).st_ino, earlier);
  EXPECT_GT(refused, 0) << "the planted link was never met";
  EXPECT_EQ(written + refused, kCalls);
}

}  // namespace
}  // namespace lineweave
