// serveraddress.cpp - reading the first line of the server-address file
// through the project's path rules.
#include "net/serveraddress.h"

#include <cstdio>
#include <cstring>

#include "platform/path.h"

const char kServerAddressFile[] = "./Data/IPAddress.txt";

namespace
{
const int kMaxLine = 255;
}

char *ReadFirstLine(char *destination, const char *path)
{
    // Read only: the file of a game installed by another user is read-only.
    FILE *file = PlatformFopen(path, "r");
    if (file == nullptr)
    {
        return nullptr;
    }
    int length = 0;
    int c = EOF;
    while (length < kMaxLine)
    {
        c = fgetc(file);
        if (c == EOF || c == '\n')
        {
            break;
        }
        destination[length++] = (char)c;
    }
    // A text-mode read on the platform turns "\r\n" into the line break.
    if (c == '\n' && length > 0 && destination[length - 1] == '\r')
    {
        --length;
    }
    destination[length] = '\0';
    fclose(file);
    return destination;
}
