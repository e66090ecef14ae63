#include "util/SpeakViaInet.h"

#include "runtime/Files.h"
#include "runtime/Mp3Player.h"
#include "runtime/Mp3Probe.h"
#include "runtime/Paths.h"
#include "runtime/TextOps.h"
#include "util/Encoding.h"
#include "util/HttpRequestViaInet.h"
#include "util/PathChecks.h"
#include "util/SpeechCache.h"
#include "util/SpeechSettings.h"

#include <optional>

namespace util {

namespace {

// The save copy of audio handed in as bytes.
const runtime::Path kGivenAudioCopyName = "音频数据.mp3";

// The cache file of `key`, open, when it stands for it: a regular file of the user's own with a single name.
// A text's file must start as MP3 audio, as a fresh answer must: a page an earlier version kept, a damaged
// file or a second name of some other file would otherwise stand for the text for good. Audio handed in as
// bytes is the caller's own and is not checked; its file needs only be non-empty.
runtime::Descriptor CachedAudio(const SpeechCacheFolder& cache, const ByteBuffer& key, bool checkMp3)
{
    runtime::Descriptor file = cache.OpenFile(key);
    const std::optional<ByteBuffer> start =
        runtime::ReadFileStart(file, checkMp3 ? runtime::kMp3ProbeBytes : 1);
    const bool stands = start && (checkMp3 ? runtime::StartsWithMp3Audio(*start) : !start->empty());
    return stands ? std::move(file) : runtime::Descriptor();
}

// The endpoint's URL for the text, or "" when its host is not set.
Text SpeechUrl(const Text& text, bool source)
{
    const Text encoded = UrlEncode(text, false, true);
    if (source) {
        const Text host = TtsSpeechHostSetting();
        return host.empty() ? Text() : "http://" + host + "/text2audio?lan=zh&ie=UTF-8&text=" + encoded;
    }
    const Text host = TranslatorSpeakHostSetting();
    if (host.empty())
        return {};
    return "http://" + host + "/V2/Http.svc/Speak?language=zh-CN&appid=" + TranslatorAppIdSetting() +
           "&text=" + encoded + "&format=audio/mp3&options=MaxQuality";
}

// The status of a raw header block ("HTTP/1.1 200 OK" CR LF ...); 0 when it has none.
int StatusOf(const Text& headerBlock)
{
    const std::size_t space = headerBlock.find(' ');
    if (headerBlock.rfind("HTTP/", 0) != 0 || space == Text::npos || headerBlock.size() < space + 4)
        return 0;
    int status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (headerBlock[i] < '0' || headerBlock[i] > '9')
            return 0;
        status = status * 10 + (headerBlock[i] - '0');
    }
    return status;
}

// The audio of a whole successful answer within the limits of a speech request; empty otherwise. A body
// that is not MP3 audio (a network's sign-in page) is no audio: kept, it would stand for the text for good.
ByteBuffer FetchAudio(const Text& url)
{
    const platform::ScopedHttpTransferLimits limits(SpeechRequestLimits());
    Text headers;
    ByteBuffer body = HttpRequestViaInet(url, {.headersOut = &headers});
    return StatusOf(headers) / 100 == 2 && runtime::StartsWithMp3Audio(body) ? body : ByteBuffer();
}

// The spoken text names the save copy; it must stay a single entry inside the save directory.
bool IsPlainFileName(const Text& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == Text::npos &&
           name.find('\0') == Text::npos;
}

} // namespace

void SpeakViaInet(const Text& text, bool source, const std::optional<ByteBuffer>& audio,
                  const runtime::Path& mp3File, runtime::Path* saveDirectory)
{
    // A save directory that names no existing directory gets no copy.
    bool saving = false;
    if (saveDirectory && IsDirectory(*saveDirectory)) {
        if (saveDirectory->empty() || saveDirectory->back() != '/')
            saveDirectory->push_back('/');
        saving = true;
    }

    // What plays: a cache file as it was checked or written (or, where the cache cannot keep it, the audio in
    // memory), or the given file.
    runtime::Descriptor audioFile;
    runtime::Path shownName;
    if (!runtime::TrimSpaces(text).empty()) {
        const SpeechCacheFolder cache = SpeechCacheFolder::Open();
        const ByteBuffer key(text.begin(), text.end());
        shownName = cache.Path() + SpeechCacheFolder::FileName(key);
        ByteBuffer received;
        audioFile = CachedAudio(cache, key, true);
        if (!audioFile.Valid()) {
            const Text url = SpeechUrl(text, source);
            if (!url.empty())
                received = FetchAudio(url);
            if (!received.empty())
                audioFile = cache.WriteFileOrHoldInMemory(key, received);
        }
        if (saving && IsPlainFileName(text)) {
            const runtime::Path target = *saveDirectory + runtime::PathFromText(text) + ".mp3";
            if (!received.empty())
                runtime::WriteFile(target, received);
            else if (audioFile.Valid())
                runtime::CopyOpenFile(audioFile, target, false);
        }
    } else if (audio) {
        const SpeechCacheFolder cache = SpeechCacheFolder::Open();
        shownName = cache.Path() + SpeechCacheFolder::FileName(*audio);
        audioFile = CachedAudio(cache, *audio, false);
        if (!audioFile.Valid() && !audio->empty())
            audioFile = cache.WriteFileOrHoldInMemory(*audio, *audio);
        if (saving)
            runtime::WriteFile(*saveDirectory + kGivenAudioCopyName, *audio);
    } else if (FileExists(mp3File)) {
        runtime::Mp3Player::Instance().Play(mp3File, 1);
        return;
    }

    if (audioFile.Valid())
        runtime::Mp3Player::Instance().Play(std::move(audioFile), shownName, 1);
}

} // namespace util
