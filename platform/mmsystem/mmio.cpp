// mmio.cpp - the RIFF file functions: a buffered reader and writer over a
// host file or a caller's memory block, and chunk descent, ascent and
// creation on top of it. Offsets are computed in 64 bits, so that no size
// read from a file can wrap a search onto itself or point past the data.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/mmsystem.h"
#include "platform/path.h"

namespace {

// Upper bound for any position SeekTo accepts and for chunk headers mmioCreateChunk starts, since
// MMIOINFO and MMCKINFO keep offsets in 32-bit fields.
const int64_t maxOffset = 0x7FFFFFFF; // offsets are LONGs

// One open file; its address is the HMMIO. For a memory file info.pchBuffer is the caller's block,
// which closing does not free; for a host file it points into buffer.
struct MmioFile {
    FILE *host = nullptr;     // NULL for a memory file
    bool memory = false;
    bool writable = false;
    // Grows whenever a write or an accepted dirty buffer reaches past it, so SEEK_END and chunk
    // bounds see data not yet flushed.
    int64_t length = 0;       // bytes in the file (a memory file: its block)
    MMIOINFO info = {};       // buffer state; lBufOffset is the buffer's file offset
    std::vector<char> buffer; // the buffer of a host file
};

std::mutex handlesLock;
// Every live file; Find hands out only pointers found here, so a closed or unknown HMMIO yields
// nullptr instead of being dereferenced.
std::set<MmioFile *> handles;

MmioFile *Find(HMMIO handle)
{
    std::lock_guard<std::mutex> lock(handlesLock);
    auto found = handles.find((MmioFile *)handle);
    return found == handles.end() ? nullptr : *found;
}

// The logical position is the buffer's file offset plus what has been consumed: a buffer loaded at
// 8192 with pchNext 100 bytes in gives 8292. A memory file keeps lBufOffset at 0, so this is an
// index into its block.
int64_t Position(const MmioFile *file)
{
    return (int64_t)file->info.lBufOffset + (file->info.pchNext - file->info.pchBuffer);
}

// Writes the buffer's data back to the host file when it was changed.
bool Flush(MmioFile *file)
{
    MMIOINFO &info = file->info;
    if (!(info.dwFlags & MMIO_DIRTY))
        return true;
    info.dwFlags &= ~MMIO_DIRTY;
    if (file->memory)
        return true;
    size_t bytes = (size_t)(info.pchEndRead - info.pchBuffer);
    if (fseeko(file->host, info.lBufOffset, SEEK_SET) != 0 ||
        fwrite(info.pchBuffer, 1, bytes, file->host) != bytes)
        return false;
    return true;
}

// Moves the buffer of a host file to start at the offset and fills it with
// what the file holds there.
bool Refill(MmioFile *file, int64_t offset)
{
    MMIOINFO &info = file->info;
    if (!Flush(file))
        return false;
    info.lBufOffset = (LONG)offset;
    info.pchNext = info.pchBuffer;
    info.pchEndRead = info.pchBuffer;
    if (offset >= file->length)
        return true;
    int64_t wanted = file->length - offset;
    if (wanted > info.cchBuffer)
        wanted = info.cchBuffer;
    if (fseeko(file->host, offset, SEEK_SET) != 0)
        return false;
    size_t got = fread(info.pchBuffer, 1, (size_t)wanted, file->host);
    info.pchEndRead = info.pchBuffer + got;
    return got == (size_t)wanted;
}

// A memory file may seek anywhere in its block, its end included. A host file moves pchNext
// without I/O when the offset lies in the loaded data or at its end: with 100 bytes loaded from 0,
// offset 100 stays, offset 101 reloads.
bool SeekTo(MmioFile *file, int64_t offset)
{
    if (offset < 0 || offset > maxOffset)
        return false;
    MMIOINFO &info = file->info;
    if (file->memory) {
        if (offset > info.cchBuffer)
            return false;
        info.pchNext = info.pchBuffer + offset;
        return true;
    }
    int64_t inBuffer = offset - info.lBufOffset;
    if (inBuffer >= 0 && inBuffer <= info.pchEndRead - info.pchBuffer) {
        info.pchNext = info.pchBuffer + inBuffer;
        return true;
    }
    return Refill(file, offset);
}

// Copies what the buffer holds and, for a host file, reloads at the current position when it runs
// out; the count returned falls short at the end of the file or block.
LONG ReadBytes(MmioFile *file, char *out, LONG count)
{
    MMIOINFO &info = file->info;
    LONG done = 0;
    while (done < count) {
        if (info.pchNext >= info.pchEndRead) {
            // A reload that succeeds yet brings no data means the end of the file.
            if (file->memory || !Refill(file, Position(file)) || info.pchNext >= info.pchEndRead)
                break;
        }
        LONG step = (LONG)(info.pchEndRead - info.pchNext);
        if (step > count - done)
            step = count - done;
        std::memcpy(out + done, info.pchNext, (size_t)step);
        info.pchNext += step;
        done += step;
    }
    return done;
}

// Fills the buffer up to pchEndWrite; when it is full, Refill flushes it and reopens it at the
// current position. A memory file cannot grow, so writing stops at its block's end.
LONG WriteBytes(MmioFile *file, const char *in, LONG count)
{
    MMIOINFO &info = file->info;
    LONG done = 0;
    while (done < count) {
        if (info.pchNext >= info.pchEndWrite) {
            if (file->memory || !Refill(file, Position(file)))
                break;
        }
        LONG step = (LONG)(info.pchEndWrite - info.pchNext);
        if (step > count - done)
            step = count - done;
        std::memcpy(info.pchNext, in + done, (size_t)step);
        info.pchNext += step;
        if (info.pchNext > info.pchEndRead)
            info.pchEndRead = info.pchNext;
        info.dwFlags |= MMIO_DIRTY;
        done += step;
        if (Position(file) > file->length)
            file->length = Position(file);
    }
    return done;
}

// Bytes are assembled low first whatever the host's order: 10 00 00 00 reads as 16.
bool ReadDword(MmioFile *file, DWORD *value)
{
    unsigned char bytes[4];
    if (ReadBytes(file, (char *)bytes, 4) != 4)
        return false;
    *value = (DWORD)bytes[0] | ((DWORD)bytes[1] << 8) | ((DWORD)bytes[2] << 16) | ((DWORD)bytes[3] << 24);
    return true;
}

bool WriteDword(MmioFile *file, DWORD value)
{
    const char bytes[4] = {(char)(value & 0xFF), (char)((value >> 8) & 0xFF), (char)((value >> 16) & 0xFF),
                           (char)(value >> 24)};
    return WriteBytes(file, bytes, 4) == 4;
}

// The handle is the object's own address, made findable by adding it to the set.
HMMIO Register(MmioFile *file)
{
    file->info.hmmio = (HMMIO)file;
    std::lock_guard<std::mutex> lock(handlesLock);
    handles.insert(file);
    return (HMMIO)file;
}

// Takes the caller's view of the buffer (after it read or wrote through
// pchNext) when it stays inside the buffer.
bool TakeInfo(MmioFile *file, LPCMMIOINFO given)
{
    MMIOINFO &info = file->info;
    const char *bufferEnd = info.pchBuffer + info.cchBuffer;
    if (given->pchBuffer != info.pchBuffer || given->pchNext < info.pchBuffer ||
        given->pchNext > bufferEnd || given->pchEndRead < info.pchBuffer || given->pchEndRead > bufferEnd)
        return false;
    if ((given->dwFlags & MMIO_DIRTY) && (!file->writable || given->pchNext > info.pchEndWrite))
        return false;
    info.pchNext = given->pchNext;
    info.pchEndRead = given->pchEndRead;
    if (given->dwFlags & MMIO_DIRTY) {
        info.dwFlags |= MMIO_DIRTY;
        if (info.pchNext > info.pchEndRead)
            info.pchEndRead = info.pchNext;
        if (Position(file) > file->length)
            file->length = Position(file);
    }
    return true;
}

} // namespace

HMMIO WINAPI mmioOpenA(LPSTR pszFileName, LPMMIOINFO pmmioinfo, DWORD fdwOpen)
{
    // MMIO_WRITE or MMIO_READWRITE makes the file writable; mmioWrite and mmioCreateChunk refuse
    // other files.
    bool writable = (fdwOpen & (MMIO_WRITE | MMIO_READWRITE)) != 0;
    // A memory file counts its whole block as data: all of it is readable at once, and a read-only
    // one gets a write limit at the block's start.
    if (pmmioinfo && pmmioinfo->fccIOProc == FOURCC_MEM) {
        if (!pmmioinfo->pchBuffer || pmmioinfo->cchBuffer <= 0) {
            pmmioinfo->wErrorRet = MMIOERR_CANNOTOPEN;
            return NULL;
        }
        MmioFile *file = new MmioFile;
        file->memory = true;
        file->writable = writable;
        file->length = pmmioinfo->cchBuffer;
        file->info.fccIOProc = FOURCC_MEM;
        file->info.cchBuffer = pmmioinfo->cchBuffer;
        file->info.pchBuffer = pmmioinfo->pchBuffer;
        file->info.pchNext = pmmioinfo->pchBuffer;
        file->info.pchEndRead = pmmioinfo->pchBuffer + pmmioinfo->cchBuffer;
        file->info.pchEndWrite = writable ? file->info.pchEndRead : pmmioinfo->pchBuffer;
        pmmioinfo->wErrorRet = MMSYSERR_NOERROR;
        return Register(file);
    }
    if (!pszFileName) {
        if (pmmioinfo)
            pmmioinfo->wErrorRet = MMIOERR_CANNOTOPEN;
        return NULL;
    }
    // MMIO_CREATE truncates or creates; otherwise the file must exist, opened for update when
    // writable.
    const char *mode = (fdwOpen & MMIO_CREATE) ? "w+b" : writable ? "r+b" : "rb";
    FILE *host = PlatformFopen(pszFileName, mode);
    if (!host) {
        if (pmmioinfo)
            pmmioinfo->wErrorRet = MMIOERR_CANNOTOPEN;
        return NULL;
    }
    MmioFile *file = new MmioFile;
    file->host = host;
    file->writable = writable;
    // The length comes from seeking to the end; if that fails it stays 0.
    if (fseeko(host, 0, SEEK_END) == 0)
        file->length = ftello(host);
    LONG size = MMIO_DEFAULTBUFFER;
    // The caller's buffer size is used only with MMIO_ALLOCBUF and a positive cchBuffer; otherwise
    // MMIO_DEFAULTBUFFER.
    if ((fdwOpen & MMIO_ALLOCBUF) && pmmioinfo && pmmioinfo->cchBuffer > 0)
        size = pmmioinfo->cchBuffer;
    file->buffer.resize((size_t)size);
    file->info.fccIOProc = FOURCC_DOS;
    file->info.cchBuffer = size;
    file->info.pchBuffer = file->buffer.data();
    file->info.pchNext = file->info.pchBuffer;
    file->info.pchEndRead = file->info.pchBuffer;
    file->info.pchEndWrite = file->info.pchBuffer + size;
    // Loads the file's first block, so the buffer is ready before the first read.
    if (!Refill(file, 0)) {
        fclose(host);
        delete file;
        if (pmmioinfo)
            pmmioinfo->wErrorRet = MMIOERR_CANNOTREAD;
        return NULL;
    }
    if (pmmioinfo)
        pmmioinfo->wErrorRet = MMSYSERR_NOERROR;
    return Register(file);
}

MMRESULT WINAPI mmioClose(HMMIO hmmio, UINT fuClose)
{
    (void)fuClose;
    MmioFile *file = Find(hmmio);
    if (!file)
        return MMIOERR_CANNOTCLOSE;
    {
        // The handle leaves the set before flushing, so no later call can find it; the object is
        // freed even when the flush or fclose fails, which only changes the result.
        std::lock_guard<std::mutex> lock(handlesLock);
        handles.erase(file);
    }
    bool ok = Flush(file);
    if (file->host && fclose(file->host) != 0)
        ok = false;
    delete file;
    return ok ? MMSYSERR_NOERROR : MMIOERR_CANNOTWRITE;
}

LONG WINAPI mmioRead(HMMIO hmmio, HPSTR pch, LONG cch)
{
    MmioFile *file = Find(hmmio);
    // An unknown handle, a negative count or a null buffer with a positive count gives -1; a count
    // of 0 gives 0.
    if (!file || cch < 0 || (!pch && cch > 0))
        return -1;
    return ReadBytes(file, pch, cch);
}

LONG WINAPI mmioWrite(HMMIO hmmio, const char *pch, LONG cch)
{
    MmioFile *file = Find(hmmio);
    if (!file || !file->writable || cch < 0 || (!pch && cch > 0))
        return -1;
    return WriteBytes(file, pch, cch);
}

LONG WINAPI mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin)
{
    MmioFile *file = Find(hmmio);
    if (!file)
        return -1;
    int64_t base;
    switch (iOrigin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = Position(file); break;
    case SEEK_END: base = file->length; break;
    default: return -1;
    }
    // Computed in 64 bits so no LONG overflow can wrap; with a length of 1000, SEEK_END and -8
    // give 992. SeekTo rejects anything outside 0..maxOffset.
    int64_t target = base + lOffset;
    if (!SeekTo(file, target))
        return -1;
    return (LONG)target;
}

MMRESULT WINAPI mmioGetInfo(HMMIO hmmio, LPMMIOINFO pmmioinfo, UINT fuInfo)
{
    (void)fuInfo;
    MmioFile *file = Find(hmmio);
    if (!file || !pmmioinfo)
        return MMIOERR_CANNOTREAD;
    *pmmioinfo = file->info;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioSetInfo(HMMIO hmmio, LPCMMIOINFO pmmioinfo, UINT fuInfo)
{
    (void)fuInfo;
    MmioFile *file = Find(hmmio);
    if (!file || !pmmioinfo || !TakeInfo(file, pmmioinfo))
        return MMIOERR_CANNOTREAD;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioAdvance(HMMIO hmmio, LPMMIOINFO pmmioinfo, UINT fuAdvance)
{
    MmioFile *file = Find(hmmio);
    if (!file)
        return MMIOERR_CANNOTREAD;
    // The caller's pointers are taken first, so bytes it wrote into the buffer are flushed by the
    // Refill below, which restarts the buffer at the position they reached.
    if (pmmioinfo && !TakeInfo(file, pmmioinfo))
        return MMIOERR_CANNOTREAD;
    bool writing = (fuAdvance & MMIO_WRITE) != 0;
    if (writing && !file->writable)
        return MMIOERR_CANNOTWRITE;
    // A memory file is all buffer: advancing brings nothing new.
    if (!file->memory) {
        int64_t position = Position(file);
        if (position > maxOffset || !Refill(file, position))
            return writing ? MMIOERR_CANNOTWRITE : MMIOERR_CANNOTREAD;
    }
    if (pmmioinfo)
        *pmmioinfo = file->info;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioFlush(HMMIO hmmio, UINT fuFlush)
{
    MmioFile *file = Find(hmmio);
    if (!file)
        return MMIOERR_CANNOTWRITE;
    if (!Flush(file))
        return MMIOERR_CANNOTWRITE;
    // MMIO_EMPTYBUF also reloads the buffer at the current position.
    if ((fuFlush & MMIO_EMPTYBUF) && !file->memory && !Refill(file, Position(file)))
        return MMIOERR_CANNOTREAD;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioDescend(HMMIO hmmio, LPMMCKINFO pmmcki, LPCMMCKINFO pmmckiParent, UINT fuDescend)
{
    MmioFile *file = Find(hmmio);
    if (!file || !pmmcki)
        return MMIOERR_CHUNKNOTFOUND;
    // The search stops at the parent's data end or the file's length, whichever is smaller: a
    // parent with data at 12 and cksize 100 bounds it at 112.
    int64_t end = file->length;
    if (pmmckiParent) {
        int64_t parentEnd = (int64_t)pmmckiParent->dwDataOffset + pmmckiParent->cksize;
        if (parentEnd < end)
            end = parentEnd;
    }
    FOURCC wantedId = pmmcki->ckid;
    FOURCC wantedType = pmmcki->fccType;
    if (fuDescend & MMIO_FINDRIFF)
        wantedId = FOURCC_RIFF;
    else if (fuDescend & MMIO_FINDLIST)
        wantedId = FOURCC_LIST;
    // Without a find flag the chunk at the current position is taken as it is.
    bool searching = (fuDescend & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;

    for (;;) {
        int64_t start = Position(file);
        MMCKINFO found = {};
        if (start + 8 > end || !ReadDword(file, &found.ckid) || !ReadDword(file, &found.cksize))
            return MMIOERR_CHUNKNOTFOUND;
        found.dwDataOffset = (DWORD)(start + 8);
        int64_t dataEnd = start + 8 + (int64_t)found.cksize;
        bool hasType = found.ckid == FOURCC_RIFF || found.ckid == FOURCC_LIST;
        // For RIFF and LIST the form type follows the header, so a match leaves the file just past
        // it, 4 bytes into the data.
        if (hasType && (found.cksize < 4 || !ReadDword(file, &found.fccType)))
            return MMIOERR_CHUNKNOTFOUND;
        // A chunk that claims more data than its parent or the file holds is
        // not a chunk of this file.
        if (dataEnd > end)
            return MMIOERR_CHUNKNOTFOUND;
        // MMIO_FINDCHUNK compares only the ID; MMIO_FINDRIFF and MMIO_FINDLIST also compare the
        // form type.
        bool match = !searching || (found.ckid == wantedId &&
                                    (!(fuDescend & (MMIO_FINDRIFF | MMIO_FINDLIST)) || found.fccType == wantedType));
        if (match) {
            *pmmcki = found;
            return MMSYSERR_NOERROR;
        }
        // Chunks with odd sizes carry one pad byte: a chunk at 12 with cksize 5 has data ending at
        // 25 and the next header at 26.
        int64_t next = dataEnd + (found.cksize & 1);
        if (next > end || !SeekTo(file, next))
            return MMIOERR_CHUNKNOTFOUND;
    }
}

MMRESULT WINAPI mmioAscend(HMMIO hmmio, LPMMCKINFO pmmcki, UINT fuAscend)
{
    (void)fuAscend;
    MmioFile *file = Find(hmmio);
    if (!file || !pmmcki)
        return MMIOERR_CANNOTSEEK;
    if (pmmcki->dwFlags & MMIO_DIRTY) {
        // A chunk made by mmioCreateChunk: its size is what was written.
        int64_t size = Position(file) - (int64_t)pmmcki->dwDataOffset;
        if (size < 0 || size > 0xFFFFFFFFLL)
            return MMIOERR_CANNOTWRITE;
        if (size & 1) {
            const char pad = 0;
            if (WriteBytes(file, &pad, 1) != 1)
                return MMIOERR_CANNOTWRITE;
        }
        // The size field lies 4 bytes before the data; it is rewritten only when it differs, then
        // the position returns to just past the pad.
        if ((DWORD)size != pmmcki->cksize) {
            pmmcki->cksize = (DWORD)size;
            int64_t back = Position(file);
            if (!SeekTo(file, (int64_t)pmmcki->dwDataOffset - 4) || !WriteDword(file, pmmcki->cksize) ||
                !SeekTo(file, back))
                return MMIOERR_CANNOTWRITE;
        }
        pmmcki->dwFlags &= ~MMIO_DIRTY;
        return MMSYSERR_NOERROR;
    }
    // A chunk read from the file is left by skipping its data and any pad byte.
    int64_t next = (int64_t)pmmcki->dwDataOffset + pmmcki->cksize + (pmmcki->cksize & 1);
    if (!SeekTo(file, next))
        return MMIOERR_CANNOTSEEK;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioCreateChunk(HMMIO hmmio, LPMMCKINFO pmmcki, UINT fuCreate)
{
    MmioFile *file = Find(hmmio);
    if (!file || !pmmcki || !file->writable)
        return MMIOERR_CANNOTWRITE;
    if (fuCreate & MMIO_CREATERIFF)
        pmmcki->ckid = FOURCC_RIFF;
    else if (fuCreate & MMIO_CREATELIST)
        pmmcki->ckid = FOURCC_LIST;
    // The form type is written only for MMIO_CREATERIFF or MMIO_CREATELIST, whatever ckid the
    // caller set.
    bool hasType = (fuCreate & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;
    int64_t start = Position(file);
    if (start + 8 > maxOffset)
        return MMIOERR_CANNOTWRITE;
    pmmcki->dwDataOffset = (DWORD)(start + 8);
    // The caller's cksize goes out as it stands; mmioAscend replaces it with the size actually
    // written.
    if (!WriteDword(file, pmmcki->ckid) || !WriteDword(file, pmmcki->cksize) ||
        (hasType && !WriteDword(file, pmmcki->fccType)))
        return MMIOERR_CANNOTWRITE;
    // Marks the chunk as created here, which is what makes mmioAscend fix its size.
    pmmcki->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}
