// reportcapture.h - captures every report of the engine's debug channel so
// that tests can assert on the exact type, function and message text.
#ifndef TESTS_SUPPORT_REPORTCAPTURE_H
#define TESTS_SUPPORT_REPORTCAPTURE_H

#include <string>
#include <vector>

#include "geengine.h"

// One report, split into the parts of "file(line): TYPE: function: message".
// Texts sent straight to the handler (the banner) keep the whole text as
// message and leave file and function empty.
struct CapturedReport
{
    GeDebugMessageType type;
    std::string file;
    int line;
    std::string function;
    std::string message;
    std::string text;
};

// Installs its handler for its lifetime (one capture at a time) and
// uninstalls it at the end. The banner that installing prints is dropped.
class ReportCapture
{
public:
    ReportCapture();
    ~ReportCapture();
    ReportCapture(const ReportCapture &) = delete;
    ReportCapture &operator=(const ReportCapture &) = delete;

    const std::vector<CapturedReport> &All() const { return reports; }
    void Clear() { reports.clear(); }

    // The messages of one type, in order.
    std::vector<std::string> Messages(GeDebugMessageType type) const;
    // Whether a report of this type from this function has this message.
    bool Has(GeDebugMessageType type, const std::string &function,
             const std::string &message) const;

    // Splits a formatted report; false when the text is not in that form.
    static bool Parse(const std::string &text, CapturedReport *report);

private:
    static void Handler(GeDebugMessageType type, const GeChar *text);

    std::vector<CapturedReport> reports;
    GeDebugHandler previous;
};

// The pending error, read (and so cleared).
GeError TakeError();

#endif
