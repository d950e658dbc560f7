// Chat typed in a real window reaches the other machine. The window's game hosts a DirectPlay
// game (its set-up screen, whose chat line takes the keys while the session is open); another
// game, headless, joins it from its staging screen and keeps its chat log in a file. A line typed
// by `xdotool type` at its own speed (a key every 12 ms, several within one frame), and one of key
// taps with no delay at all, each sent with a tap of Return, must show whole in the other
// machine's log. SDL took a release and a press of the same key within a millisecond for the
// keyboard's repeat, so the second "l" of "all" was lost.
#include <filesystem>
#include <fstream>

#include "window_fixture.h"

namespace wt {
namespace {

#ifdef GHOULDEN_NETPEER
TEST_F(WindowTest, LinesTypedInTheSetUpScreensChatShowWholeOnTheOtherMachine) {
    const int port = FreePort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(WriteRegistry(install_ + "/registry.ini", Path("registry.ini"), port));
    ASSERT_TRUE(WriteRegistry(install_ + "/registry.ini", Path("client-registry.ini"), port));
    // The other machine: multiplayer, join, and the staging screen's join button, clicked again
    // every 40 frames until it has joined (the host's session may come later).
    {
        std::ofstream script(Path("client.txt"));
        script << "0 pace 20\n"
               << "300 mouse move " << kMultiplayerX - kWidth / 2 << " " << kMultiplayerY - kHeight / 2 << "\n"
               << "302 mouse down 0\n303 mouse up 0\n"
               << "310 mouse move " << kJoinMenuX - kMultiplayerX << " " << kJoinMenuY - kMultiplayerY << "\n"
               << "320 mouse down 0\n321 mouse up 0\n"
               << "330 mouse move " << kJoinX - kJoinMenuX << " " << kJoinY - kJoinMenuY << "\n";
    }
    GameRun client(install_, display_->Name(),
                   {{"PLATFORM_BACKEND", "headless"},
                    {"PLATFORM_REGISTRY", Path("client-registry.ini")},
                    {"PLATFORM_HOST_ADDRESS", "127.0.0.1"},
                    {"PLATFORM_INPUT", Path("client.txt")},
                    {"NETPEER_JOIN", "340 100000"},
                    {"NETPEER_CHAT", Path("client-chat.txt")}},
                   Path("client-stderr.txt"), {GHOULDEN_NETPEER, Path("client-digest.txt")});
    ASSERT_TRUE(client.Started());
    Start({{"PLATFORM_HOST_ADDRESS", "127.0.0.1"}});
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    ClickAt(kMultiplayerX, kMultiplayerY, [](const Screen& s) { return s.Valid() && !MenuShown(s); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ClickAt(kMultiplayerX, kMultiplayerY, SetUpShown);
    ASSERT_TRUE(WaitFor(SetUpShown, kStepSeconds)) << game_->Errors();
    // The other machine has joined the host's session.
    const auto joinBy = std::chrono::steady_clock::now() + std::chrono::seconds(long(kStartSeconds));
    while (ReadAll(Path("client-chat.txt")).rfind("joined 1", 0) != 0 && client.Running() &&
           std::chrono::steady_clock::now() < joinBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(ReadAll(Path("client-chat.txt")).rfind("joined 1", 0), 0u)
        << "the other machine did not join\n" << client.Errors();
    // A line at `xdotool type`'s speed, then one of key taps as fast as xdotool taps keys (no
    // delay: a key's release and the next press within a millisecond, "ll" and "ee" too).
    const std::string typed = "hello ghouls keep coming", tapped = "zombies all too soon";
    std::vector<std::string> taps = {"key", "--delay", "0"};
    for (char c : tapped) taps.push_back(c == ' ' ? "space" : std::string(1, c));
    for (const auto& [line, command] : {std::pair<std::string, std::vector<std::string>>{typed, {"type", typed}},
                                        {tapped, taps}}) {
        ASSERT_TRUE(Xdo(display_->Name(), command));
        ASSERT_TRUE(Xdo(display_->Name(), {"key", "Return"}));
        const std::string wanted = "> " + line + "\n";
        const auto seenBy = std::chrono::steady_clock::now() + std::chrono::seconds(long(kStepSeconds));
        while (ReadAll(Path("client-chat.txt")).find(wanted) == std::string::npos && client.Running() &&
               std::chrono::steady_clock::now() < seenBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_NE(ReadAll(Path("client-chat.txt")).find(wanted), std::string::npos)
            << "\"" << line << "\" did not come whole; the other machine's chat log:\n"
            << ReadAll(Path("client-chat.txt")) << client.Errors();
    }
}
#endif

}  // namespace
}  // namespace wt
