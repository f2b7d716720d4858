// netflooder.cpp - the flooding peer's loop: every 10 ms it reads what the
// server sent and, while the match runs, sends the emoticons its rate owes.
#include "netflooder.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "framing.h"
#include "rawclient.h"

namespace
{
// The flood rate in bytes a second. Dividing it by the encoded size of one 330 frame gives
// perSecond, the emoticons owed each second.
const int kBytesPerSecond = 32 * 1024;
// Each round ends with this sleep. What is due is measured from the match start, so a longer round
// only makes the next burst larger.
const int kRoundMs = 10;
} // namespace

void NetFlooder::Start(const std::string &address, int places)
{
    // The flag is set before the thread exists, so Run's loop condition holds from its first
    // check.
    m_running = true;
    // address and places are captured by value, so the caller's string may go away once Start
    // returns.
    m_thread = std::thread([this, address, places] { Run(address, places); });
}

void NetFlooder::Stop()
{
    // Clearing the flag ends Run's loop after its current round, and join waits for that. A second
    // Stop finds the thread no longer joinable and only clears the flag again.
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
}

void NetFlooder::Run(const std::string &address, int places)
{
    RawClient client(30000, address.c_str());
    client.Send(100);
    // own stays -1 until 101 arrives. told is the highest place index seen plus one: with own 3, a
    // 102 carrying 1 leaves it at 4. players takes told's value when 121 comes.
    int own = -1, told = 0, players = 0, turn = 0;
    bool started = false, over = false, startSent = false;
    // Its own turn ends at once; any other's end is sent in advance.
    const auto turnBegins = [&] {
        if (turn == own)
            client.Send(310);
        client.Send(308, {(uint32_t)own});
    };
    const double perSecond = (double)kBytesPerSecond / (double)EncodeFrame(330, {0, 0}).size();
    std::chrono::steady_clock::time_point floodStart;
    while (m_running && !client.closed && !over)
    {
        for (Frame frame = client.Next(0); frame.id != 0; frame = client.Next(0))
        {
            switch (frame.id)
            {
            case 101:
                own = frame.Int(0);
                told = own + 1;
                break;
            case 102: told = std::max(told, frame.Int(0) + 1); break;
            case 121:
                players = told;
                client.Send(200, {(uint32_t)own});
                break;
            case 201:
                started = true;
                floodStart = std::chrono::steady_clock::now();
                turn = 0;
                turnBegins();
                break;
            case 309:
                // max(players, 1) keeps the modulo from dividing by zero when 309 comes before 121
                // has set players.
                turn = (turn + 1) % std::max(players, 1);
                turnBegins();
                break;
            case 321: over = true; break;
            default: break;
            }
        }
        // Only place 0 sends 120, and only once, when the places known taken reach the count the
        // host waits for.
        if (own == 0 && !startSent && told == places)
        {
            client.Send(120);
            startSent = true;
        }
        if (started && !over)
        {
            // What the rate owes since the match started, however long the
            // round took.
            const std::chrono::duration<double> flooding = std::chrono::steady_clock::now() - floodStart;
            // The emoticons owed by the elapsed time, less those already sent. With 2048 a second,
            // 0.5 s owes 1024; if 1000 were sent, 24 go out now. A due of zero or less adds
            // nothing to the burst and leaves m_sent unchanged.
            const long due = (long)(flooding.count() * perSecond) - m_sent;
            std::vector<uint8_t> burst;
            // The second field is the count sent before this burst, modulo 4. So it cycles through
            // 0 to 3 across bursts, but every frame within one burst carries the same value.
            const std::vector<uint8_t> emoticon = EncodeFrame(330, {(uint32_t)own, (uint32_t)(m_sent % 4)});
            for (long i = 0; i < due; ++i)
                burst.insert(burst.end(), emoticon.begin(), emoticon.end());
            client.SendRaw(burst);
            m_sent += std::max(due, 0L);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRoundMs));
    }
}
