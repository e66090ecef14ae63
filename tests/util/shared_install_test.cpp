// A shared install: the program's folder belongs to another user and lets nobody else create files, while
// 配置.ini and 待办事件.txt in it may be written by everyone. Saves must still land there, written in place,
// and a full disk must fail them with the files as they were.

#include "platform/CodePage.h"
#include "runtime/Files.h"
#include "runtime/Ini.h"
#include "support/ForeignNames.h"
#include "support/LoopImage.h"
#include "support/PrivateMount.h"
#include "support/SmallTmpfs.h"
#include "support/StoppedWriterLock.h"
#include "util/FileWriteProbe.h"
#include "util/IniKeyRemoval.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Bytes(const runtime::ByteBuffer& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

runtime::ByteBuffer BufferOf(const std::string& text)
{
    return runtime::ByteBuffer(text.begin(), text.end());
}

std::string Gbk(const std::string& utf8)
{
    return platform::GbkFromUtf8(utf8);
}

// n record lines as the add button writes them, for the person named.
std::string Records(int n, const std::string& name = "张三")
{
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += Gbk("[" + std::to_string(i) + "]    姓名：【" + name +
                    "】  时间：{2030-01-01 10:05}   事件：（开会讨论第" + std::to_string(i) +
                    "项议题）  <等待执行>\r\n");
    return text;
}

// The install folder is the fixture's: owned by root and open to everyone for reading only.
class SharedInstallTest : public AsUnprivilegedUserTest
{
  protected:
    runtime::Path Settings() const { return folder_.FilePath("配置.ini"); }
    runtime::Path RecordsFile() const { return folder_.FilePath("待办事件.txt"); }

    // Creates the file as root with the mode given.
    static void Place(const runtime::Path& path, const std::string& content, mode_t mode)
    {
        ASSERT_TRUE(runtime::WriteFile(path, BufferOf(content)));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }

    std::optional<bool> StoreAsNobody(const runtime::Path& file, const char* name,
                                      const std::string& value) const
    {
        return probe_.StoreSetting(file, name, value);
    }
};

// What the same writes leave in a file that may be replaced as usual.
std::string ExpectedAfter(std::string before, const char* name, const std::string& value)
{
    runtime::ByteBuffer bytes = BufferOf(before);
    const runtime::Text key = Gbk(name);
    EXPECT_TRUE(runtime::IniWriteBytes(bytes, key, key, Gbk(value)));
    return Bytes(bytes);
}

} // namespace

TEST_F(SharedInstallTest, ASettingLandsInAWritableFileOfAFolderThatRefusesNewFiles)
{
    const std::string before = Gbk("[皮肤]\r\n皮肤=/usr/share/backgrounds/a-long-name.png\r\n"
                                   "[弹窗提示]\r\n弹窗提示=\r\n[透明度]\r\n透明度=200\r\n");
    Place(Settings(), before, 0666);

    // Ticked, then unticked: the second write is shorter, so the file must also lose its old end.
    ASSERT_EQ(StoreAsNobody(Settings(), "弹窗提示", "真"), true);
    const std::string ticked = ExpectedAfter(before, "弹窗提示", "真");
    EXPECT_EQ(Bytes(runtime::ReadFile(Settings())), ticked);
    ASSERT_EQ(StoreAsNobody(Settings(), "弹窗提示", ""), true);
    EXPECT_EQ(Bytes(runtime::ReadFile(Settings())), ExpectedAfter(ticked, "弹窗提示", ""));

    // The file keeps its owner and mode, and nothing else appears in the folder.
    struct stat info;
    ASSERT_EQ(::stat(Settings().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(EntryNames(folder_.Path()), std::vector<std::string>{"配置.ini"});
}

TEST_F(SharedInstallTest, WhatTheUserMayNotWriteStaysAsItWas)
{
    const std::string before = "[a]\r\na=1\r\n";
    Place(Settings(), before, 0644);
    EXPECT_EQ(StoreAsNobody(Settings(), "弹窗提示", "真"), false);
    EXPECT_EQ(Bytes(runtime::ReadFile(Settings())), before);

    // No file to write in place: the folder refuses the new one.
    const runtime::Path missing = folder_.FilePath("new.ini");
    EXPECT_EQ(StoreAsNobody(missing, "弹窗提示", "真"), false);
    EXPECT_FALSE(runtime::FileExists(missing));
}

// A write in place that no longer fits on a full disk fails before it touches the file; one that fits in the
// room the file already has still lands.
TEST_F(SharedInstallTest, AFullDiskFailsAWriteInPlaceWithTheFileAsItWas)
{
    SmallTmpfs disk(folder_.Path(), 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs here: " << disk.Why();
    ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);

    // A user's settings file of 4090 bytes, its speech host last; a page of the disk holds 4096.
    std::string settings = Gbk("[皮肤]\r\n皮肤=\r\n[透明度]\r\n透明度=120\r\n");
    const std::string host =
        "[TranslationSpeechHostSetting]\r\nTranslationSpeechHostSetting=tts.example.org\r\n";
    while (settings.size() + host.size() + 100 <= 4090)
        settings += "; " + std::string(96, '-') + "\r\n";
    settings += "; " + std::string(4090 - settings.size() - host.size() - 4, '-') + "\r\n" + host;
    ASSERT_EQ(settings.size(), 4090u);
    Place(Settings(), settings, 0666);
    const std::string records = Records(500);
    Place(RecordsFile(), records, 0666);
    ASSERT_TRUE(disk.Fill());

    // A longer skin path, a new section, more records.
    EXPECT_EQ(probe_.Write(Settings(), ExpectedAfter(settings, "皮肤", "/home/user/Pictures/skin.png")),
              false);
    EXPECT_EQ(StoreAsNobody(Settings(), "弹窗提示", "真"), false);
    EXPECT_EQ(Bytes(runtime::ReadFile(Settings())), settings);
    EXPECT_EQ(probe_.Write(RecordsFile(), Records(600)), false);
    EXPECT_EQ(Bytes(runtime::ReadFile(RecordsFile())), records);

    // Shorter content fits where the longer was.
    const std::string shorter = ExpectedAfter(settings, "透明度", "99");
    EXPECT_EQ(probe_.Write(Settings(), shorter), true);
    EXPECT_EQ(Bytes(runtime::ReadFile(Settings())), shorter);
    EXPECT_EQ(probe_.Write(RecordsFile(), Records(400)), true);
    EXPECT_EQ(Bytes(runtime::ReadFile(RecordsFile())), Records(400));
    EXPECT_EQ(EntryNames(folder_.Path()), (std::vector<std::string>{"filler", "待办事件.txt", "配置.ini"}));
}

namespace {

// The disks a write in place meets: tmpfs; ext4, which leaves what a failed reservation took in the file;
// ext2, which cannot reserve at all; btrfs, which copies on write, so an overwrite needs new room.
struct DiskKind
{
    const char* type;
    std::size_t bytes;
    bool copyOnWrite;
};

constexpr DiskKind kDiskKinds[] = {
    {"tmpfs", 4 << 20, false},
    {"ext4", 16 << 20, false},
    {"ext2", 16 << 20, false},
    {"btrfs", 128 << 20, true}, // about the smallest btrfs there is
};

void PrintTo(const DiskKind& kind, std::ostream* out)
{
    *out << kind.type;
}

// A disk of that kind mounted over a folder.
class Disk
{
  public:
    Disk(const std::string& folder, const DiskKind& kind) : folder_(folder)
    {
        if (std::string(kind.type) == "tmpfs") {
            tmpfs_.emplace(folder, kind.bytes);
            why_ = tmpfs_->Mounted() ? "" : tmpfs_->Why();
        } else {
            image_.emplace(folder, kind.type, kind.bytes);
            why_ = image_->Mounted() ? "" : image_->Why();
        }
    }

    // Empty when the disk is there.
    const std::string& Unavailable() const { return why_; }
    bool Fill(std::size_t leave = 0) const { return FillDisk(folder_, leave); }

  private:
    std::string folder_;
    std::optional<SmallTmpfs> tmpfs_;
    std::optional<LoopImage> image_;
    std::string why_;
};

// A settings file of exactly `size` bytes whose 透明度 is 99: a whole number of the disk's 4 KiB blocks
// leaves no room for one more byte.
std::string SettingsOfSize(std::size_t size)
{
    std::string settings = Gbk("[皮肤]\r\n皮肤=\r\n[透明度]\r\n透明度=99\r\n");
    while (settings.size() + 100 <= size)
        settings += "; " + std::string(96, '-') + "\r\n";
    return settings + "; " + std::string(size - settings.size() - 4, '-') + "\r\n";
}

// Whether the file holds exactly the bytes; otherwise its length and where it first differs, since these
// files are too long to print.
::testing::AssertionResult Holds(const runtime::Path& file, const std::string& expected)
{
    const std::string actual = Bytes(runtime::ReadFile(file));
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const auto differ = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure()
           << "the file holds " << actual.size() << " bytes instead of " << expected.size()
           << ", the first difference at byte " << (differ.first - actual.begin());
}

class FullDiskTest : public SharedInstallTest, public ::testing::WithParamInterface<DiskKind>
{
};

} // namespace

// Whatever the file system does with a reservation that fails, a write in place that has no room fails with
// the file as it was, length included; one that has room lands. On a copy-on-write disk even an overwrite
// of the same length needs room for all of it.
TEST_P(FullDiskTest, AWriteInPlaceLandsWholeOrLeavesTheFileAsItWas)
{
    const DiskKind kind = GetParam();
    const Disk disk(folder_.Path(), kind);
    if (!disk.Unavailable().empty())
        GTEST_SKIP() << "no " << kind.type << " disk here: " << disk.Unavailable();
    ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);

    const std::string settings = SettingsOfSize(8192 + 100);
    const std::string records = Records(500);
    const runtime::Path big = folder_.FilePath("big");
    Place(Settings(), settings, 0666);
    Place(RecordsFile(), records, 0666);
    Place(big, std::string(1 << 20, 'o'), 0666);
    ASSERT_TRUE(disk.Fill(64 * 1024));

    EXPECT_EQ(probe_.Write(Settings(), std::string(2 << 20, 'n')), false);
    EXPECT_TRUE(Holds(Settings(), settings));
    EXPECT_EQ(probe_.Write(RecordsFile(), Records(3000)), false);
    EXPECT_TRUE(Holds(RecordsFile(), records));
    const std::string rewritten(1 << 20, 'n');
    EXPECT_EQ(probe_.Write(big, rewritten), !kind.copyOnWrite);
    EXPECT_TRUE(Holds(big, kind.copyOnWrite ? std::string(1 << 20, 'o') : rewritten));

    // What fits in the room that is left lands, longer or shorter.
    EXPECT_EQ(probe_.Write(RecordsFile(), Records(600)), true);
    EXPECT_TRUE(Holds(RecordsFile(), Records(600)));
    EXPECT_EQ(probe_.Write(RecordsFile(), Records(400)), true);
    EXPECT_TRUE(Holds(RecordsFile(), Records(400)));
    const std::string blocks = SettingsOfSize(8192);
    EXPECT_EQ(probe_.Write(Settings(), blocks), true);
    EXPECT_TRUE(Holds(Settings(), blocks));

    // A setting one byte longer needs a block the full disk no longer has: the old value stays.
    ASSERT_TRUE(disk.Fill());
    EXPECT_EQ(StoreAsNobody(Settings(), "透明度", "100"), false);
    EXPECT_TRUE(Holds(Settings(), blocks));
    EXPECT_EQ(runtime::IniRead(Settings(), Gbk("透明度"), Gbk("透明度")), "99");
    std::vector<std::string> names = EntryNames(folder_.Path());
    std::erase_if(names, [](const std::string& name) { return name.rfind("filler", 0) == 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"big", "待办事件.txt", "配置.ini"}));
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskTest, ::testing::ValuesIn(kDiskKinds),
                         [](const ::testing::TestParamInfo<DiskKind>& kind) { return kind.param.type; });

// Reservations that fail as some file systems and kernels make them fail, on any machine: the probe runs with
// a library preloaded that makes the fault.
TEST_F(SharedInstallTest, AWriteInPlaceCopesWithEveryWayTheReservationFails)
{
    const FileWriteProbe faulty(nobody_, {VELMORA_FALLOCATE_FAULT});
    if (!faulty.Unavailable().empty())
        GTEST_SKIP() << faulty.Unavailable();
    const struct
    {
        const char* fault;
        mode_t mode;
        bool lands;
    } cases[] = {
        {"unsupported", 0666, true},
        {"unsupported", 0222, true}, // a file the user may write but not read
        {"interrupted-once", 0666, true},
        {"no-space-extending", 0666, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.mode == 0222 ? ", write-only" : ""));
        const std::string before = Records(100);
        const std::string after = Records(500);
        Place(RecordsFile(), before, c.mode);
        EXPECT_EQ(faulty.Write(RecordsFile(), after, {{"VELMORA_FALLOCATE_FAULT", c.fault}}), c.lands);
        EXPECT_TRUE(Holds(RecordsFile(), c.lands ? after : before));
    }
}

namespace {

// What a write in place does: lands, is refused with the file as it was, one of the two, or anything short
// of a crash where the disk's counts give nothing to go by.
enum class Outcome {
    Lands,
    Refused,
    Whole,
    NoCrash,
};

} // namespace

// Disks that cannot reserve and count in odd units, as FUSE file systems that report bytes do, on any
// machine: a write in place never crashes. Where the counts tell, what has room lands and what has none is
// refused with the file as it was.
TEST_F(SharedInstallTest, AWriteInPlaceCopesWithDisksThatCountInOddUnits)
{
    const FileWriteProbe odd(nobody_, {VELMORA_FALLOCATE_FAULT, VELMORA_ODD_BLOCK_SIZE});
    if (!odd.Unavailable().empty())
        GTEST_SKIP() << odd.Unavailable();
    const struct
    {
        const char* blockSize;
        Outcome withRoom;
        Outcome onAFullDisk;
    } cases[] = {
        {"1", Outcome::Lands, Outcome::Refused},
        {"2", Outcome::Lands, Outcome::Refused},
        {"3", Outcome::Lands, Outcome::Refused},
        {"0", Outcome::Lands, Outcome::Refused},                 // no unit given
        {"4611686018427387904", Outcome::Whole, Outcome::Whole}, // far more than the disk holds
        {"none", Outcome::Lands, Outcome::NoCrash},              // no size at all: the write goes ahead
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("blocks of ") + c.blockSize);
        SmallTmpfs disk(folder_.Path(), 1 << 20);
        if (!disk.Mounted())
            GTEST_SKIP() << "no tmpfs here: " << disk.Why();
        ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
        const FileWriteProbe::Faults faults = {{"VELMORA_FALLOCATE_FAULT", "unsupported"},
                                               {"VELMORA_BLOCK_SIZE", c.blockSize}};
        const auto write = [&](const std::string& before, const std::string& after, Outcome expected) {
            const std::optional<bool> landed = odd.Write(RecordsFile(), after, faults);
            ASSERT_TRUE(landed.has_value()) << "the write crashed";
            if (expected == Outcome::Lands || expected == Outcome::Refused) {
                EXPECT_EQ(*landed, expected == Outcome::Lands);
            }
            if (expected != Outcome::NoCrash) {
                EXPECT_TRUE(Holds(RecordsFile(), *landed ? after : before));
            }
        };

        Place(RecordsFile(), Records(100), 0666);
        write(Records(100), Records(500), c.withRoom);
        const std::string before = Bytes(runtime::ReadFile(RecordsFile()));
        ASSERT_TRUE(disk.Fill());
        write(before, std::string(before.size() + 40000, 'n'), c.onAFullDisk);
    }
}

// ramfs cannot reserve and reports no size at all, though it takes what memory allows: a write in place
// that grows the file lands there.
TEST_F(SharedInstallTest, AWriteInPlaceLandsOnADiskThatReportsNoSize)
{
    const MemoryDisk disk(folder_.Path(), "ramfs", "mode=0755");
    if (!disk.Mounted())
        GTEST_SKIP() << "no ramfs here: " << disk.Why();
    const std::string settings = Gbk("[透明度]\r\n透明度=99\r\n");
    Place(Settings(), settings, 0666);
    Place(RecordsFile(), Records(100), 0666);

    EXPECT_EQ(probe_.Write(RecordsFile(), Records(500)), true);
    EXPECT_TRUE(Holds(RecordsFile(), Records(500)));
    EXPECT_EQ(StoreAsNobody(Settings(), "皮肤", "/home/user/Pictures/skin.png"), true);
    EXPECT_TRUE(Holds(Settings(), ExpectedAfter(settings, "皮肤", "/home/user/Pictures/skin.png")));
    EXPECT_EQ(probe_.Write(RecordsFile(), Records(400)), true);
    EXPECT_TRUE(Holds(RecordsFile(), Records(400)));
}

namespace {

// What storing the setting leaves in a file that held `before`: its old line removed, the new one written.
std::string Rewritten(const std::string& before, const char* name, const std::string& value)
{
    runtime::ByteBuffer bytes = BufferOf(before);
    const runtime::Text key = Gbk(name);
    util::IniRemoveKeyBytes(bytes, key, key);
    EXPECT_TRUE(runtime::IniWriteBytes(bytes, key, key, Gbk(value)));
    return Bytes(bytes);
}

// The file's bytes, read past any lock on it.
std::string Unlocked(const runtime::Path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Other users than the fixture's, each with a probe of its own.
struct OtherUser
{
    explicit OtherUser(uid_t id) : user(id), probe(user) {}
    AsUser user;
    FileWriteProbe probe;
};

// How a loop that Start*Loop started ended, with what it printed.
std::optional<bool> Ended(const std::unique_ptr<QProcess>& loop, const char* who)
{
    if (!loop)
        return std::nullopt;
    std::string printed;
    const std::optional<bool> ended = AsUser::Wait(*loop, std::chrono::seconds(120), &printed);
    std::cout << who << ": " << printed;
    return ended;
}

} // namespace

// Two users save the same file over and over while a third reads it, all written in place: no read sees a
// half-written file, no save one half-written by the other, and the file ends as one save left it.
TEST_F(SharedInstallTest, TwoProgramsSavingAtOnceNeverInterleave)
{
    const OtherUser second(AsUser::kNobody - 1);
    const OtherUser reader(AsUser::kNobody - 2);
    for (const FileWriteProbe* probe : {&second.probe, &reader.probe}) {
        if (!probe->Unavailable().empty())
            GTEST_SKIP() << probe->Unavailable();
    }

    const std::string settings = Gbk("[皮肤]\r\n皮肤=/usr/share/backgrounds/a-long-name.png\r\n"
                                     "[透明度]\r\n透明度=200\r\n[弹窗提示]\r\n弹窗提示=真\r\n");
    // The values differ in length, so a store must also cut the file's end.
    const std::string opaque = Rewritten(settings, "透明度", "255");
    const std::string clear = Rewritten(opaque, "透明度", "7");
    ASSERT_EQ(Rewritten(clear, "透明度", "255"), opaque);
    const struct
    {
        const char* file;
        const char* setting; // stored by name, or null for whole writes of the contents
        std::vector<std::string> contents;
    } cases[] = {
        {"配置.ini", "透明度", {opaque, clear}},
        {"待办事件.txt", nullptr, {Records(300), Records(120)}},
    };
    constexpr int kSeconds = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const runtime::Path file = folder_.FilePath(c.file);
        Place(file, c.contents[0], 0666);
        const std::vector<std::string> values{"255", "7"};
        const std::vector<std::string> reversed{c.contents.rbegin(), c.contents.rend()};
        const std::unique_ptr<QProcess> first = c.setting
                                                    ? probe_.StartStoreLoop(file, c.setting, kSeconds, values)
                                                    : probe_.StartWriteLoop(file, kSeconds, c.contents);
        const std::unique_ptr<QProcess> other =
            c.setting
                ? second.probe.StartStoreLoop(file, c.setting, kSeconds, {values.rbegin(), values.rend()})
                : second.probe.StartWriteLoop(file, kSeconds, reversed);
        const std::unique_ptr<QProcess> reads =
            reader.probe.StartReadLoop(file, c.setting ? c.setting : "", kSeconds, c.contents);
        EXPECT_EQ(Ended(first, "first user"), true);
        EXPECT_EQ(Ended(other, "second user"), true);
        EXPECT_EQ(Ended(reads, "reader"), true);
        const std::string after = Bytes(runtime::ReadFile(file));
        EXPECT_TRUE(after == c.contents[0] || after == c.contents[1])
            << "the file holds " << after.size() << " bytes";
    }
    EXPECT_EQ(EntryNames(folder_.Path()), (std::vector<std::string>{"待办事件.txt", "配置.ini"}));
}

// A writer that holds the file's lock and never lets it go (a program stopped half way through a save):
// after a bounded wait, saves fail and reads fail rather than take what may be half written, and the file
// stays as it was. Once it lets go, saves land.
TEST_F(SharedInstallTest, AHolderThatNeverLetsGoFailsSavesAfterABoundedWait)
{
    const std::string before = Gbk("[透明度]\r\n透明度=200\r\n");
    Place(Settings(), before, 0666);
    auto held = std::make_unique<testsupport::StoppedWriterLock>(Settings());
    ASSERT_TRUE(held->Held());

    const struct
    {
        const char* what;
        mode_t folderMode; // 0777: the user may replace the file as usual
        std::function<std::optional<bool>()> run;
    } cases[] = {
        {"store in place", 0755, [&] { return StoreAsNobody(Settings(), "透明度", "100"); }},
        {"write in place", 0755, [&] { return probe_.Write(Settings(), "[a]\r\n"); }},
        {"read", 0755, [&] { return probe_.Read(Settings()); }},
        {"write by replacing", 0777, [&] { return probe_.Write(Settings(), "[a]\r\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chmod(folder_.Path().c_str(), c.folderMode), 0);
        EXPECT_EQ(c.run(), false);
        EXPECT_EQ(Unlocked(Settings()), before);
        EXPECT_EQ(EntryNames(folder_.Path()), std::vector<std::string>{"配置.ini"});
    }

    ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
    held.reset();
    EXPECT_EQ(StoreAsNobody(Settings(), "透明度", "100"), true);
    EXPECT_EQ(Bytes(runtime::ReadFile(Settings())), Rewritten(before, "透明度", "100"));
}

// The file's name is swapped with a FIFO's over and over while the user saves: a save that meets the FIFO
// fails rather than wait for a reader of it, and none writes anywhere but into the file.
TEST_F(SharedInstallTest, AFifoSwappedInDuringAWriteInPlaceNeverBlocksIt)
{
    const runtime::Path fifo = folder_.FilePath("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(fifo.c_str(), 0666), 0);
    const std::string before = Records(10);
    Place(RecordsFile(), before, 0666);
    if (::renameat2(AT_FDCWD, RecordsFile().c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE) != 0)
        GTEST_SKIP() << "this file system cannot exchange names";

    std::atomic<bool> swapping{true};
    std::thread swapper([&] {
        while (swapping.load())
            ::renameat2(AT_FDCWD, RecordsFile().c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
    });
    const std::unique_ptr<QProcess> writes =
        probe_.StartWriteLoop(RecordsFile(), 2, {Records(20), Records(5)});
    std::string printed;
    const std::optional<bool> ended =
        writes ? AsUser::Wait(*writes, std::chrono::seconds(30), &printed) : std::nullopt;
    swapping.store(false);
    swapper.join();
    EXPECT_TRUE(ended.has_value()) << "a save blocked on the FIFO";
    std::cout << printed;

    struct stat entry;
    ASSERT_EQ(::lstat(RecordsFile().c_str(), &entry), 0);
    if (S_ISFIFO(entry.st_mode)) {
        ASSERT_EQ(::renameat2(AT_FDCWD, RecordsFile().c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE), 0);
    }
    const std::string after = Bytes(runtime::ReadFile(RecordsFile()));
    EXPECT_TRUE(after == before || after == Records(20) || after == Records(5))
        << "the file holds " << after.size() << " bytes";
}

namespace {

// A long setting value: storing it grows the file past twice its size.
std::string LongSkinPath()
{
    return "/home/user/Pictures/" + std::string(3000, 'p') + ".png";
}

} // namespace

// A write in place whose flush fails, as a failing disk, a quota counted at flush or NFS makes it fail,
// reports the failure and leaves the file as it was, byte for byte: never the new bytes over part of the old.
TEST_F(SharedInstallTest, AWriteInPlaceWhoseFlushFailsLeavesTheFileAsItWas)
{
    const FileWriteProbe failing(nobody_, {VELMORA_FSYNC_FAULT});
    if (!failing.Unavailable().empty())
        GTEST_SKIP() << failing.Unavailable();
    const FileWriteProbe::Faults eio{{"VELMORA_FSYNC_FAULT", "eio"}};
    const std::string settings = Gbk("[皮肤]\r\n皮肤=/usr/share/backgrounds/a.png\r\n[透明度]\r\n透明度=200\r\n"
                                     "[弹窗提示]\r\n弹窗提示=真\r\n");
    const std::string grown = Rewritten(settings, "皮肤", LongSkinPath());
    const std::string records = Records(100);
    const struct
    {
        const char* what;
        const char* file;
        std::string before;
        std::function<std::optional<bool>(const runtime::Path&)> save;
    } cases[] = {
        {"a setting that grows the file", "配置.ini", settings,
         [&](const runtime::Path& file) { return failing.StoreSetting(file, "皮肤", LongSkinPath(), eio); }},
        {"a setting that shrinks the file", "配置.ini", grown,
         [&](const runtime::Path& file) { return failing.StoreSetting(file, "皮肤", "/a.png", eio); }},
        {"more records", "待办事件.txt", Records(5),
         [&](const runtime::Path& file) { return failing.Write(file, Records(8, "李四"), eio); }},
        {"fewer records, the program's own flush fault", "待办事件.txt", records,
         [&](const runtime::Path& file) { return probe_.WriteFailingFlush(file, Records(30, "李四")); }},
        {"more records, the program's own flush fault", "待办事件.txt", records,
         [&](const runtime::Path& file) { return probe_.WriteFailingFlush(file, Records(200, "李四")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const runtime::Path file = folder_.FilePath(c.file);
        Place(file, c.before, 0666);
        EXPECT_EQ(c.save(file), false);
        EXPECT_TRUE(Holds(file, c.before));
        ASSERT_EQ(::unlink(file.c_str()), 0);
        EXPECT_EQ(EntryNames(folder_.Path()), std::vector<std::string>{});
    }
}

namespace {

// The user's own folder inside the fixture's, and the user's own files in it, which others may read.
class UsersOwnFilesTest : public SharedInstallTest
{
  protected:
    void SetUp() override
    {
        SharedInstallTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(::mkdir(Folder().c_str(), 0755), 0);
        ASSERT_EQ(::chown(Folder().c_str(), AsUser::kNobody, AsUser::kNobody), 0);
    }

    runtime::Path Folder() const { return folder_.FilePath("home"); }
    runtime::Path File(const char* name) const { return Folder() + "/" + name; }

    // Creates the file as the user's own, mode 0644.
    static void PlaceOwn(const runtime::Path& path, const std::string& content)
    {
        Place(path, content, 0644);
        ASSERT_EQ(::chown(path.c_str(), AsUser::kNobody, AsUser::kNobody), 0);
    }
};

} // namespace

// Another user who may only read the user's files holds a lock on them for good, of each kind he can take:
// the user's reads, stores and saves go on as if he held none (a save waits for readers only where it writes
// in place, which the user's own folder never needs).
TEST_F(UsersOwnFilesTest, ALockOfSomeoneWhoMayOnlyReadKeepsNoReadOrSaveOut)
{
    const OtherUser reader(AsUser::kNobody - 1);
    if (!reader.probe.Unavailable().empty())
        GTEST_SKIP() << reader.probe.Unavailable();
    const std::string settings = Gbk("[透明度]\r\n透明度=200\r\n[弹窗提示]\r\n弹窗提示=真\r\n");
    const struct
    {
        const char* what;
        const char* file;
        std::string before;
        std::function<bool(const runtime::Path&)> run; // as the user; whether it did what it should
        std::string after;
    } operations[] = {
        {"read a setting", "配置.ini", settings,
         [&](const runtime::Path& file) { return probe_.ReadSetting(file, "透明度") == "200"; }, settings},
        {"store a setting", "配置.ini", settings,
         [&](const runtime::Path& file) { return StoreAsNobody(file, "透明度", "100") == true; },
         Rewritten(settings, "透明度", "100")},
        {"save records", "待办事件.txt", Records(5),
         [&](const runtime::Path& file) { return probe_.Write(file, Records(8)) == true; }, Records(8)},
    };
    for (const char* kind : {"flock-exclusive", "flock-shared", "posix-read", "ofd-read"}) {
        for (const auto& operation : operations) {
            SCOPED_TRACE(std::string(kind) + ": " + operation.what);
            const runtime::Path file = File(operation.file);
            PlaceOwn(file, operation.before);
            const std::unique_ptr<QProcess> holder = reader.probe.StartHolding(file, kind);
            ASSERT_NE(holder, nullptr) << "the lock was not had";
            EXPECT_TRUE(operation.run(file));
            holder->kill();
            holder->waitForFinished();
            EXPECT_TRUE(Holds(file, operation.after));
            struct stat info;
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0644u);
            EXPECT_EQ(info.st_uid, AsUser::kNobody);
        }
    }
    EXPECT_EQ(EntryNames(Folder()), (std::vector<std::string>{"待办事件.txt", "配置.ini"}));
}

// Two programs of the user store different settings of one file, each replacing it, over and over: no store
// fails, and none brings back an older value of the other's setting.
TEST_F(UsersOwnFilesTest, TwoProgramsStoringByRenameAtOnceLoseNoSetting)
{
    const runtime::Path file = File("配置.ini");
    PlaceOwn(file, Gbk("[透明度]\r\n透明度=200\r\n"));
    constexpr int kSeconds = 3;
    const std::unique_ptr<QProcess> first = probe_.StartCountLoop(file, "透明度", kSeconds);
    const std::unique_ptr<QProcess> second = probe_.StartCountLoop(file, "弹窗提示", kSeconds);
    EXPECT_EQ(Ended(first, "first program"), true);
    EXPECT_EQ(Ended(second, "second program"), true);
    EXPECT_EQ(EntryNames(Folder()), std::vector<std::string>{"配置.ini"});
}
