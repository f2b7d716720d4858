// The engine's line reader: a file read line by line with a buffer size
// taken from the first byte of the input. Joined, the lines must give back
// the file with each carriage return before a line feed dropped.
#include <cstring>
#include <string>

#include "support/fuzztarget.h"
#include "tool/fsyst/gefile.h"

// The file as GeFgets should give it: "\r\n" becomes "\n".
static std::string Expected(const std::string &content)
{
    std::string text;
    for (size_t i = 0; i < content.size(); i++)
        if (!(content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n'))
            text += content[i];
    return text;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    if (size < 1)
        return 0;
    GeInt32 bufferSize = 2 + data[0] % 64;
    std::string content((const char *)data + 1, size - 1);
    if (!FuzzWriteScratch(data + 1, size - 1))
        return 0;
    GtFile *file = GeFopen(FuzzScratchPath(), "rb");
    if (!file)
        abort();

    std::string joined;
    std::string buffer((size_t)bufferSize, '\0');
    // Every call takes at least one byte, so this many calls reach the end.
    for (size_t calls = 0; calls <= content.size(); calls++)
    {
        if (!GeFgets(&buffer[0], bufferSize, file))
            break;
        size_t length = strnlen(buffer.c_str(), (size_t)bufferSize);
        if (length >= (size_t)bufferSize)
            abort(); // not terminated inside the buffer
        joined.append(buffer.c_str(), length);
    }
    GeFclose(file);
    // Lines holding a zero byte cannot be joined by their length.
    if (content.find('\0') == std::string::npos && joined != Expected(content))
    {
        fprintf(stderr, "lines joined differ from the file\n");
        abort();
    }
    FuzzEndInput();
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    // The first byte chooses the buffer size: 2 + byte % 64.
    for (const char *text : {"\x08one\r\ntwo\nthree", "\x02\r\n\r\n", "\x05" "abc\r\ndef\r",
                             "\x3Flast line without end"})
        seeds->push_back(FuzzBytes(text, text + strlen(text)));
}
