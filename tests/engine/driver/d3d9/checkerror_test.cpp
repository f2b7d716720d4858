// The result check: a failed Direct3D call is reported as ERROR under the
// call's text with the error's message; successes pass silently.
#include <gtest/gtest.h>

#include "driver/d3d9/d3d9error.h"
#include "support/reportcapture.h"

namespace
{
TEST(CheckError, FailuresAreReportedUnderTheCallsText)
{
    ReportCapture reports;
    // Each failing code with the text it must be reported with; the last code is one the check has
    // no text for.
    const struct
    {
        HRESULT result;
        const char *message;
    } cases[] = {
        {D3DERR_INVALIDCALL, "The method call is invalid. For example, a method's parameter may have an invalid value."},
        {D3DERR_DEVICELOST, "The device is lost and cannot be restored at the current time, so rendering is not possible."},
        {D3DERR_OUTOFVIDEOMEMORY, "Direct3D does not have enough display memory to perform the operation."},
        {E_OUTOFMEMORY, "Direct3D could not allocate sufficient memory to complete the call."},
        {D3DERR_NOTAVAILABLE, "This device does not support the queried technique."},
        {(HRESULT)0x88760999u, "Unknow error."},
    };
    for (const auto &c : cases)
    {
        reports.Clear();
        // The result comes back unchanged, and the call text, file and line pass straight into the
        // single report.
        EXPECT_EQ(_geD3D9CheckError(c.result, "IDirect3DDevice9_BeginScene(_GeD3DDevice)", "driver/d3d9/d3d9device", 12),
                  c.result);
        ASSERT_EQ(reports.All().size(), 1u) << c.message;
        const CapturedReport &report = reports.All()[0];
        EXPECT_EQ(report.type, geDEBUGMESSAGETYPEERROR);
        EXPECT_EQ(report.file, "driver/d3d9/d3d9device");
        EXPECT_EQ(report.line, 12);
        EXPECT_EQ(report.function, "IDirect3DDevice9_BeginScene(_GeD3DDevice)");
        EXPECT_EQ(report.message, c.message);
    }
    reports.Clear();
    // D3D_OK and S_FALSE are both success codes, so neither is reported.
    EXPECT_EQ(_geD3D9CheckError(D3D_OK, "call", "file", 1), D3D_OK);
    EXPECT_EQ(_geD3D9CheckError(S_FALSE, "call", "file", 1), S_FALSE);
    EXPECT_TRUE(reports.All().empty());
}
} // namespace
