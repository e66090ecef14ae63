#include "util/SpeakViaWinHttp.h"

#include "runtime/Files.h"
#include "runtime/Mp3Player.h"
#include "runtime/Mp3Probe.h"
#include "util/Encoding.h"
#include "util/HttpRequestViaWinHttp.h"
#include "util/SpeechCache.h"
#include "util/SpeechSettings.h"

namespace util {

bool SpeakViaWinHttp(const Text& text, const std::optional<runtime::Path>& file)
{
    const Text host = TranslationSpeechHostSetting();
    if (host.empty())
        return false;
    const Text url =
        "http://" + host + "/gettts?lan=zh&text=" + UrlEncode(text, false, true) + "&spd=5&source=web.mp3";
    int status = 0;
    runtime::ByteBuffer body;
    {
        const platform::ScopedHttpTransferLimits limits(SpeechRequestLimits());
        body = HttpRequestViaWinHttp(url, {.statusOut = &status});
    }
    // Only a whole body of a successful answer that is MP3 audio counts: an error page, a network's sign-in
    // page or an empty file would stand for audio that never came.
    if (status / 100 != 2 || !runtime::StartsWithMp3Audio(body))
        return false;
    if (file)
        return runtime::WriteFile(*file, body);

    // Only the answer's own bytes are played, through the file written or, where the cache cannot keep
    // them, from memory: nothing else under the name is the answer's audio.
    const SpeechCacheFolder cache = SpeechCacheFolder::Open();
    runtime::Descriptor audio = cache.WriteFileOrHoldInMemory(body, body);
    if (!audio.Valid())
        return false;
    runtime::Mp3Player::Instance().Play(std::move(audio), cache.Path() + SpeechCacheFolder::FileName(body),
                                        1);
    return true;
}

} // namespace util
