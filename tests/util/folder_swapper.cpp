// Plays another user who may rename entries in a folder that is not sticky: he keeps swapping a folder
// under NAME for folders of his own, one holding links to TARGET under each CACHE_NAME, one holding his own
// AUDIO under them, and swaps the original back each time.
//   folder_swapper SHARED NAME TARGET AUDIO SECONDS CACHE_NAME...
// It stops after SECONDS or once SHARED/stop exists, and prints how many swaps it made.
// Exit code: 0 when it ran, 2 for wrong arguments or a folder it could not set up.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// How long his folder stays under the name each time.
constexpr auto kHold = std::chrono::microseconds(20);

bool MakeOpenFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0777) == 0 && ::chmod(path.c_str(), 0777) == 0;
}

bool SwapOnce(const std::string& his, const std::string& name)
{
    if (::renameat2(AT_FDCWD, his.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE) == 0) {
        std::this_thread::sleep_for(kHold);
        ::renameat2(AT_FDCWD, his.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE);
        return true;
    }
    // Nothing under the name yet: his folder goes there for a moment.
    if (::renameat2(AT_FDCWD, his.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
        std::this_thread::sleep_for(kHold);
        ::rename(name.c_str(), his.c_str());
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 7 || ::chdir(argv[1]) != 0)
        return 2;
    const std::string name = argv[2];
    const std::string target = argv[3];
    std::ifstream audioFile(argv[4], std::ios::binary);
    const std::string audio{std::istreambuf_iterator<char>(audioFile), std::istreambuf_iterator<char>()};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[5]));
    const std::vector<std::string> cacheNames(argv + 6, argv + argc);

    const std::string links = "his-links";
    const std::string own = "his-audio";
    if (!MakeOpenFolder(links) || !MakeOpenFolder(own))
        return 2;
    for (const std::string& cacheName : cacheNames) {
        if (::symlink(target.c_str(), (links + "/" + cacheName).c_str()) != 0)
            return 2;
        std::ofstream(own + "/" + cacheName, std::ios::binary) << audio;
    }

    long swaps = 0;
    while (std::chrono::steady_clock::now() < deadline && ::access("stop", F_OK) != 0)
        for (const std::string& his : {links, own})
            swaps += SwapOnce(his, name) ? 1 : 0;
    std::printf("%ld\n", swaps);
    return 0;
}
