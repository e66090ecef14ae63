#pragma once

#include <cstddef>
#include <string>

// A disk of a real file system (ext4, ext2, btrfs) in an image file, mounted over a directory through a loop
// device, so that a test meets a full disk of that kind: what a failed reservation or a copy-on-write
// overwrite leaves differs from tmpfs. As SmallTmpfs, the mount lives in a private mount namespace of the
// calling thread only and is gone with the object. It needs root, loop devices and the file system's mkfs
// tool; Mounted() tells whether it worked, and tests skip with Why() when it did not.
class LoopImage
{
  public:
    // `type` as mount takes it; the image is `bytes` long, sparse, and gone with the object.
    LoopImage(const std::string& directory, const std::string& type, std::size_t bytes);
    ~LoopImage();
    LoopImage(const LoopImage&) = delete;
    LoopImage& operator=(const LoopImage&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }

  private:
    bool MakeFileSystem(const std::string& image, std::size_t bytes);
    bool Mount(const std::string& image);

    std::string directory_;
    std::string type_;
    bool mounted_ = false;
    std::string why_;
};
