// heldfont.h - a sound font whose load the test holds, as a font on a disk
// or network folder that does not answer holds it: the file is a FIFO, which
// FluidSynth's DLS reader opens inside the load and then waits on for bytes
// until the test lets it go.
#ifndef TESTS_SUPPORT_HELDFONT_H
#define TESTS_SUPPORT_HELDFONT_H

#include <string>

class HeldFont
{
public:
    // Makes the FIFO at path (a file that is not there yet).
    explicit HeldFont(std::string path);
    // Lets a held load go, and removes the FIFO.
    ~HeldFont();
    HeldFont(const HeldFont &) = delete;
    HeldFont &operator=(const HeldFont &) = delete;

    bool Made() const { return m_made; }
    const std::string &Path() const { return m_path; }
    // Waits until a load opens the font (false when none did within
    // seconds), then holds it: the load waits inside for the first bytes.
    bool Hold(int seconds);
    // The held load reads an empty DLS collection and fails; the next font
    // is tried.
    void Release();

private:
    std::string m_path;
    bool m_made = false;
    int m_writer = -1;
    int m_keeper = -1; // the test's own reader while it holds
};

#endif
