#include "support/LoopImage.h"

#include "runtime/Descriptor.h"
#include "support/PrivateMount.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using runtime::Descriptor;

std::string Failed(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Binds the image to a free loop device that lets go of it by itself once nothing holds it: neither `loop`,
// opened on it here, nor a mount. The device's path, or "" with the reason in `why`.
std::string AttachLoopDevice(int image, Descriptor& loop, std::string& why)
{
    const Descriptor control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
    if (control.Get() < 0) {
        why = Failed("/dev/loop-control");
        return {};
    }
    // Another process may take the free device first.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int number = ::ioctl(control.Get(), LOOP_CTL_GET_FREE);
        if (number < 0) {
            why = Failed("no free loop device");
            return {};
        }
        const std::string device = "/dev/loop" + std::to_string(number);
        loop.Reset(::open(device.c_str(), O_RDWR | O_CLOEXEC));
        if (loop.Get() < 0) {
            why = Failed(device.c_str());
            return {};
        }
        loop_config config{};
        config.fd = static_cast<__u32>(image);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(loop.Get(), LOOP_CONFIGURE, &config) == 0)
            return device;
        if (errno != EBUSY) {
            why = Failed("binding the image to a loop device");
            return {};
        }
    }
    why = "every free loop device was taken by others";
    return {};
}

} // namespace

LoopImage::LoopImage(const std::string& directory, const std::string& type, std::size_t bytes)
    : directory_(directory), type_(type)
{
    if (::geteuid() != 0) {
        why_ = "needs root to mount a disk image";
        return;
    }
    if (!EnterPrivateMountNamespace(why_))
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::string image = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-" + type + "-XXXXXX";
    const int fd = ::mkstemp(image.data());
    if (fd < 0) {
        why_ = Failed("image file");
        return;
    }
    const bool sized = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    ::close(fd);
    if (!sized)
        why_ = Failed("image size");
    else if (MakeFileSystem(image, bytes))
        mounted_ = Mount(image);
    // The loop device holds the image from here on.
    ::unlink(image.c_str());
}

LoopImage::~LoopImage()
{
    if (mounted_)
        ::umount2(directory_.c_str(), MNT_DETACH);
}

bool LoopImage::MakeFileSystem(const std::string& image, std::size_t bytes)
{
    // The tools live in sbin, which a user's PATH may lack.
    const QString name = QString::fromStdString("mkfs." + type_);
    QString tool = QStandardPaths::findExecutable(name);
    if (tool.isEmpty())
        tool = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (tool.isEmpty()) {
        why_ = "mkfs." + type_ + " is not installed";
        return false;
    }
    // ext: 4 KiB blocks as a real disk has, none kept back for root, nothing left to initialise later.
    QStringList arguments{QStringLiteral("-q")};
    if (type_.rfind("ext", 0) == 0)
        arguments << QStringLiteral("-F") << QStringLiteral("-b") << QStringLiteral("4096")
                  << QStringLiteral("-m") << QStringLiteral("0") << QStringLiteral("-E")
                  << QStringLiteral("lazy_itable_init=0,lazy_journal_init=0");
    else
        arguments << QStringLiteral("-f");
    QProcess mkfs;
    mkfs.setProcessChannelMode(QProcess::MergedChannels);
    mkfs.start(tool, arguments << QString::fromStdString(image));
    if (!mkfs.waitForFinished(60000) || mkfs.exitStatus() != QProcess::NormalExit || mkfs.exitCode() != 0) {
        why_ = "mkfs." + type_ + " failed on an image of " + std::to_string(bytes) +
               " bytes: " + mkfs.readAll().trimmed().toStdString();
        return false;
    }
    return true;
}

bool LoopImage::Mount(const std::string& image)
{
    const Descriptor file(::open(image.c_str(), O_RDWR | O_CLOEXEC));
    if (file.Get() < 0) {
        why_ = Failed("image file");
        return false;
    }
    Descriptor loop(-1);
    const std::string device = AttachLoopDevice(file.Get(), loop, why_);
    if (device.empty())
        return false;
    // The device lets go of the image when `loop` closes, unless the mount holds it.
    if (::mount(device.c_str(), directory_.c_str(), type_.c_str(), MS_NOSUID | MS_NODEV, nullptr) != 0) {
        why_ = Failed(("mount " + type_).c_str());
        return false;
    }
    // The disk starts as an empty folder.
    ::rmdir((directory_ + "/lost+found").c_str());
    return true;
}
