// reportcapture.cpp - the debug handler that records reports for tests.
#include "support/reportcapture.h"

#include <cstdlib>

// Handler is a static function, so it reaches the report vector only through this pointer. Any
// report that arrives while the pointer is null is dropped.
static ReportCapture *activeCapture = nullptr;

ReportCapture::ReportCapture()
{
    activeCapture = this;
    // The previous handler is saved here so the destructor can put it back by writing the field
    // directly.
    previous = GESRCGLOBAL(debugHandler);
    GESRCGLOBAL(debugHandler) = nullptr;
    GeDebugSetHandler(Handler);
    // Clearing after GeDebugSetHandler discards whatever installing the handler already sent
    // through Handler, so a test starts with no reports.
    reports.clear();
}

ReportCapture::~ReportCapture()
{
    // GeDebugSetHandler cannot uninstall; the field is set directly.
    GESRCGLOBAL(debugHandler) = previous;
    // From here on, a late call into Handler finds no capture and returns without recording
    // anything.
    activeCapture = nullptr;
}

std::vector<std::string> ReportCapture::Messages(GeDebugMessageType type) const
{
    std::vector<std::string> messages;
    for (const CapturedReport &report : reports)
        if (report.type == type)
            messages.push_back(report.message);
    return messages;
}

bool ReportCapture::Has(GeDebugMessageType type, const std::string &function,
                        const std::string &message) const
{
    for (const CapturedReport &report : reports)
        if (report.type == type && report.function == function && report.message == message)
            return true;
    return false;
}

bool ReportCapture::Parse(const std::string &text, CapturedReport *report)
{
    // file(line): TYPE: function: message; the line number ends the file.
    size_t close = text.find("): ");
    // Each "): " is tried in turn, and the first one preceded by a bracketed number wins. For
    // "a(b): c(12): ERROR: Fn: text", the first candidate fails on "b", so the file becomes "a(b):
    // c" and the line becomes 12.
    while (close != std::string::npos)
    {
        size_t open = text.rfind('(', close);
        // open + 1 < close demands at least one character between the brackets. The
        // find_first_not_of test then requires every one of those characters to be a digit or a
        // minus sign.
        if (open != std::string::npos && open + 1 < close &&
            text.find_first_not_of("-0123456789", open + 1) == close)
        {
            size_t typeEnd = text.find(": ", close + 3);
            if (typeEnd == std::string::npos)
                return false;
            size_t functionEnd = text.find(": ", typeEnd + 2);
            if (functionEnd == std::string::npos)
                return false;
            report->file = text.substr(0, open);
            report->line = std::atoi(text.substr(open + 1, close - open - 1).c_str());
            // The TYPE text between the brackets and typeEnd is skipped, because the report's type
            // comes from the handler's argument instead.
            report->function = text.substr(typeEnd + 2, functionEnd - typeEnd - 2);
            // The message is everything after the function, so it may itself contain further ": "
            // separators.
            report->message = text.substr(functionEnd + 2);
            return true;
        }
        close = text.find("): ", close + 1);
    }
    return false;
}

void ReportCapture::Handler(GeDebugMessageType type, const GeChar *text)
{
    if (!activeCapture)
        return;
    CapturedReport report;
    report.type = type;
    report.line = 0;
    report.text = text;
    // On failure file and function stay empty, and the whole text becomes the message.
    if (!Parse(report.text, &report))
        report.message = report.text;
    activeCapture->reports.push_back(report);
}

GeError TakeError()
{
    GeError error;
    GeErrorGet(&error);
    return error;
}
