#include "runtime/Encoding.h"
#include "runtime/Files.h"
#include "support/ForeignNames.h"
#include "support/SmallTmpfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>

using namespace runtime;

namespace {

class FilesTest : public testing::Test
{
  protected:
    runtime::Path Path(const char* utf8Name) const { return dir_.FilePath(utf8Name); }

    ForeignFolder dir_;
};

TEST_F(FilesTest, WritesAndReadsBytesIncludingZeros)
{
    const Text path = Path("data.bin");
    const ByteBuffer bytes{'a', 0, 0xFF, '\r', '\n', 0};
    ASSERT_TRUE(WriteFile(path, bytes));
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_TRUE(FileExists(path));

    // Truncates a longer file; no bytes give an empty file.
    ASSERT_TRUE(WriteFile(path, ByteBuffer{'x'}));
    EXPECT_EQ(ReadFile(path), ByteBuffer{'x'});
    ASSERT_TRUE(WriteFile(path, {}));
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(ReadFile(path).empty());

    const ByteBuffer large(3 * 1024 * 1024 + 7, 0x5A);
    ASSERT_TRUE(WriteFile(path, large));
    EXPECT_EQ(ReadFile(path), large);
}

TEST_F(FilesTest, NamesReachTheDiskAsTheyAre)
{
    const Text path = Path("待办事件.txt");
    ASSERT_TRUE(WriteFile(path, ByteBuffer{'o', 'k'}));
    EXPECT_EQ(EntryNames(dir_.Path()), std::vector<std::string>{"待办事件.txt"});
    EXPECT_EQ(ReadFile(path), (ByteBuffer{'o', 'k'}));
}

TEST_F(FilesTest, FailuresGiveEmptyBytesOrFalse)
{
    const Text missing = Path("missing.txt");
    const Text inMissingDirectory = Path("no/such/dir/file.txt");
    const Text directory = dir_.Path();

    EXPECT_TRUE(ReadFile(missing).empty());
    EXPECT_TRUE(ReadFile("").empty());
    EXPECT_TRUE(ReadFile(directory).empty());
    EXPECT_FALSE(WriteFile("", ByteBuffer{'a'}));
    EXPECT_FALSE(WriteFile(inMissingDirectory, ByteBuffer{'a'}));
    EXPECT_FALSE(WriteFile(directory, ByteBuffer{'a'}));

    EXPECT_FALSE(FileExists(missing));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(FileExists(directory));
}

std::string Bytes(const ByteBuffer& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

ByteBuffer BufferOf(const std::string& text)
{
    return ByteBuffer(text.begin(), text.end());
}

mode_t ModeOf(const Text& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

std::vector<std::string> Entries(const ForeignFolder& dir)
{
    return EntryNames(dir.Path());
}

TEST_F(FilesTest, AFullDiskLeavesTheOldFileWholeAndNoTemporaryFile)
{
    SmallTmpfs disk(dir_.Path(), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs here: " << disk.Why();
    const Text path = Path("配置.ini");
    const std::string old(4090, 'o');
    ASSERT_TRUE(WriteFile(path, BufferOf(old)));
    ASSERT_TRUE(WriteFile(Path("source.mp3"), BufferOf("mp3")));
    ASSERT_TRUE(disk.Fill());

    // Longer, shorter, new: an in-place write would have freed the old file's space for the shorter one.
    EXPECT_FALSE(WriteFile(path, ByteBuffer(5000, 'n')));
    EXPECT_FALSE(WriteFile(path, ByteBuffer(100, 'n')));
    EXPECT_FALSE(WriteFile(Path("new.mp3"), ByteBuffer(100, 'n')));
    EXPECT_FALSE(CopyFile(Path("source.mp3"), path));
    EXPECT_EQ(Bytes(ReadFile(path)), old);
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"filler", "source.mp3", "配置.ini"}));
}

// Only a folder that refuses new files to the user leads to a write in place. A temporary file refused for
// another reason (here the disk has no file entries left, though room for data) fails the write and leaves
// the old file as it was.
TEST_F(FilesTest, NoRoomForTheTemporaryFileFailsTheWriteInsteadOfWritingInPlace)
{
    SmallTmpfs disk(dir_.Path(), 1 << 20, 8);
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs here: " << disk.Why();
    const Text path = Path("配置.ini");
    const std::string old(3000, 'o');
    ASSERT_TRUE(WriteFile(path, BufferOf(old)));
    ASSERT_TRUE(disk.FillEntries());
    const std::vector<std::string> before = Entries(dir_);

    EXPECT_FALSE(WriteFile(path, BufferOf("short")));
    EXPECT_FALSE(WriteFile(path, ByteBuffer(5000, 'n')));
    EXPECT_EQ(Bytes(ReadFile(path)), old);
    EXPECT_EQ(Entries(dir_), before);
}

// The same failures, and those a full disk does not show (flush, rename), on any machine.
TEST_F(FilesTest, EveryFailingStepLeavesTheOldFileWholeAndNoTemporaryFile)
{
    const Text path = Path("配置.ini");
    const Text source = Path("source.mp3");
    const std::string old(4090, 'o');
    ASSERT_TRUE(WriteFile(source, BufferOf(std::string(6000, 's'))));
    const struct
    {
        const char* name;
        WriteFaultForTesting fault;
    } faults[] = {
        {"no space at all", {0, false, false}},
        {"no space after 4076 bytes", {4076, false, false}},
        {"flush fails", {std::nullopt, true, false}},
        {"rename fails", {std::nullopt, false, true}},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(existing ? "replacing" : "creating");
            ::unlink(path.c_str());
            if (existing) {
                ASSERT_TRUE(WriteFile(path, BufferOf(old)));
            }
            const std::vector<std::string> before = Entries(dir_);

            SetWriteFaultForTesting(f.fault);
            EXPECT_FALSE(WriteFile(path, ByteBuffer(5000, 'n')));
            EXPECT_FALSE(CopyFile(source, path));
            SetWriteFaultForTesting({});

            EXPECT_EQ(FileExists(path), existing);
            if (existing) {
                EXPECT_EQ(Bytes(ReadFile(path)), old);
            }
            EXPECT_EQ(Entries(dir_), before);
        }
    }
    EXPECT_TRUE(WriteFile(path, BufferOf("new")));
    EXPECT_EQ(Bytes(ReadFile(path)), "new");
}

TEST_F(FilesTest, ReplacedFilesKeepTheirModeAndLinks)
{
    const Text kept = Path("kept.ini");
    ASSERT_TRUE(WriteFile(kept, BufferOf("old")));
    ASSERT_EQ(::chmod(kept.c_str(), 0604), 0);
    ASSERT_TRUE(WriteFile(kept, BufferOf("new")));
    EXPECT_EQ(ModeOf(kept) & 07777, 0604u);

    const mode_t umaskBefore = ::umask(027);
    const bool created = WriteFile(Path("new.ini"), BufferOf("x"));
    const bool copied = CopyFile(kept, Path("copy.ini"));
    ::umask(umaskBefore);
    ASSERT_TRUE(created && copied);
    EXPECT_EQ(ModeOf(Path("new.ini")) & 07777, 0640u);
    EXPECT_EQ(ModeOf(Path("copy.ini")) & 07777, 0640u);

    // A link stays a link; the file it points to is replaced, or made when it is missing.
    ASSERT_EQ(::symlink("kept.ini", Path("link.ini").c_str()), 0);
    ASSERT_EQ(::symlink("target.ini", Path("dangling.ini").c_str()), 0);
    ASSERT_TRUE(WriteFile(Path("link.ini"), BufferOf("through the link")));
    ASSERT_TRUE(WriteFile(Path("dangling.ini"), BufferOf("made")));
    EXPECT_TRUE(S_ISLNK(ModeOf(Path("link.ini"))));
    EXPECT_TRUE(S_ISLNK(ModeOf(Path("dangling.ini"))));
    EXPECT_EQ(Bytes(ReadFile(kept)), "through the link");
    EXPECT_EQ(Bytes(ReadFile(Path("target.ini"))), "made");

    // Without the right to write it, a read-only file stays (root may write anything).
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
        EXPECT_FALSE(WriteFile(kept, BufferOf("refused")));
        EXPECT_EQ(Bytes(ReadFile(kept)), "through the link");
    }
}

// Special files are no data: reading one gives nothing at once, writing one fails and leaves it.
TEST_F(FilesTest, OnlyRegularFilesAreReadOrReplaced)
{
    const Text fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const Text directory = dir_.Path();
    for (const Text& special : {fifo, Text("/dev/zero"), directory}) {
        SCOPED_TRACE(special);
        EXPECT_FALSE(TryReadFile(special).has_value());
        EXPECT_TRUE(ReadFile(special).empty());
        EXPECT_FALSE(CopyFile(special, Path("copy")));
    }
    EXPECT_FALSE(WriteFile(fifo, BufferOf("a")));
    EXPECT_FALSE(CopyFile(Path("missing"), fifo));
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"fifo"});
}

TEST_F(FilesTest, AReadStopsAtItsSizeLimitWithoutReadingTheFile)
{
    const Text path = Path("picture.png");
    ASSERT_TRUE(WriteFile(path, ByteBuffer(1000, 'p')));
    EXPECT_EQ(TryReadFile(path, 1000), ByteBuffer(1000, 'p'));
    EXPECT_FALSE(TryReadFile(path, 999).has_value());
    EXPECT_TRUE(ReadFile(path, 999).empty());

    ASSERT_TRUE(WriteFile(Path("empty"), {}));
    EXPECT_EQ(TryReadFile(Path("empty"), 0), ByteBuffer());
    EXPECT_FALSE(TryReadFile(Path("missing")).has_value());

    // A file of 300 MB that holds no data blocks is refused before a byte of it is read.
    const Text large = Path("large.png");
    ASSERT_TRUE(WriteFile(large, {}));
    ASSERT_EQ(::truncate(large.c_str(), 300l << 20), 0);
    EXPECT_FALSE(TryReadFile(large, 64 << 20).has_value());
}

// The first bytes of the entry `name` of the folder, where OpenOwnFileAt takes it.
std::optional<ByteBuffer> OwnFileStart(const std::string& folder, const Path& name, std::size_t maxBytes)
{
    const Descriptor opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return ReadFileStart(OpenOwnFileAt(opened, name), maxBytes);
}

// The start of a cache file is trusted as audio of the user's own only when nothing else can stand under
// its name: another user's file, a special file that would block or a second name of some other file.
TEST_F(FilesTest, OnlyARegularFileOfTheUsersOwnWithOneNameHasItsStartRead)
{
    const std::string content = "0123456789";
    ASSERT_TRUE(WriteFile(Path("own"), BufferOf(content)));
    const struct
    {
        const char* what;
        std::function<bool(const Text&)> make; // makes the entry at the path
        std::size_t maxBytes;
        std::optional<std::string> read;
        bool needsRoot = false;
    } cases[] = {
        {"a regular file of the user's", [&](const Text& p) { return WriteFile(p, BufferOf(content)); }, 64,
         content},
        {"only up to the cap", [&](const Text& p) { return WriteFile(p, BufferOf(content)); }, 4,
         content.substr(0, 4)},
        {"an empty file", [&](const Text& p) { return WriteFile(p, {}); }, 64, ""},
        {"a FIFO", [](const Text& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, 64, std::nullopt},
        {"a directory", [](const Text& p) { return ::mkdir(p.c_str(), 0700) == 0; }, 64, std::nullopt},
        {"a link to a regular file of the user's",
         [&](const Text& p) { return ::symlink(Path("own").c_str(), p.c_str()) == 0; }, 64, std::nullopt},
        {"a second name of a file of the user's",
         [&](const Text& p) { return ::link(Path("own").c_str(), p.c_str()) == 0; }, 64, std::nullopt},
        {"a file of another user's",
         [&](const Text& p) {
             return WriteFile(p, BufferOf(content)) && ::chown(p.c_str(), 12345, 12345) == 0;
         },
         64, std::nullopt, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << c.what << ": needs root to give a file to another user\n";
            continue;
        }
        const std::string name = "entry-" + std::to_string(++n);
        ASSERT_TRUE(c.make(Path(name.c_str())));
        const std::optional<ByteBuffer> start = OwnFileStart(Path("."), name, c.maxBytes);
        ASSERT_EQ(start.has_value(), c.read.has_value());
        if (start) {
            EXPECT_EQ(Bytes(*start), *c.read);
        }
    }
    EXPECT_FALSE(OwnFileStart(Path("."), "missing", 64).has_value());
    EXPECT_FALSE(OwnFileStart(Path("."), "", 64).has_value());
}

TEST(Encoding, ConvertsBothWaysAndNeverDropsText)
{
    EXPECT_EQ(Utf8FromCp936("\xD6\xD0 a"), "中 a");
    EXPECT_EQ(Cp936FromUtf8("中 a"), "\xD6\xD0 a");
    EXPECT_EQ(Cp936FromUtf16Le(std::string("A\0\x2D\x4E", 4)), "A\xD6\xD0");
    EXPECT_EQ(Utf16LeFromCp936("A\xD6\xD0"), std::string("A\0\x2D\x4E", 4));
    EXPECT_EQ(Utf8FromCp936("a\xD6"), "a?");               // lone lead byte at the end
    EXPECT_EQ(Cp936FromUtf8("x\xF0\x9F\x98\x80y"), "x?y"); // no such character in CP936
    EXPECT_EQ(Utf8FromCp936(""), "");
}

} // namespace
