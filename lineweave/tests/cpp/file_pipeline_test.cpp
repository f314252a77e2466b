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

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "convert_test_support.hpp"
#include "converter/convert.hpp"
#include "decode/decode.hpp"
#include "test_support.hpp"

// The calls that put the document on the disk, in their order, recorded while a test asks.
// These stand in for the C library's within the test program (which links the converter in)
// and pass every call on.
namespace {
std::vector<std::string>* recorded_calls = nullptr;
}  // namespace

extern "C" int fsync(int fd) {
  static const auto next = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  if (recorded_calls) {
    struct stat entry {};
    ::fstat(fd, &entry);
    recorded_calls->push_back(S_ISDIR(entry.st_mode) ? "fsync folder" : "fsync file");
  }
  return next(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto next =
      reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
  if (recorded_calls) recorded_calls->push_back(std::string("rename ") + from + " " + to);
  return next(from, to);
}

namespace lineweave {
namespace {

namespace fs = std::filesystem;

// The user and group "nobody" and "nogroup", that the superuser becomes to meet the permission
// checks it otherwise passes.
constexpr uid_t kNobody = 65534;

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

}  // namespace
}  // namespace lineweave
