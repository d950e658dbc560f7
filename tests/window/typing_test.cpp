// Typing at a brisk pace in a real window: the options screen's player name field takes every
// letter of names typed by xdotool at 60 ms a key (each key held about 30 ms, often less than a
// frame) and at 1 ms a key, in order, and the saved name shows it, done being clicked the moment
// the typing ends. The names repeat letters ("ll", "ee") and the field is cleared with Backspace
// typed at the same pace.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "window_fixture.h"

namespace wt {
namespace {

// The options screen's done button.
constexpr int kDoneX = 100, kDoneY = 460;

// The install's network options file holds the player name on its first line. The window tests
// share the install, so the file is put back as it was whatever the test does.
class NetOptionsFile {
public:
    explicit NetOptionsFile(std::string path) : path_(std::move(path)), saved_(ReadAll(path_)) {}
    ~NetOptionsFile() {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << saved_;
    }
    bool Found() const { return !saved_.empty(); }
    std::string Name() const {
        const std::string text = ReadAll(path_);
        return text.substr(0, text.find("\r\n"));
    }

private:
    std::string path_, saved_;
};

TEST_F(WindowTest, TheNameFieldTakesEveryLetterTypedAtABriskPace) {
    NetOptionsFile file(install_ + "/data/if_mpop.dat");
    ASSERT_TRUE(file.Found()) << "the install has no data/if_mpop.dat";
    Start();
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    // Typed at 60 ms a key, and at 1 ms a key: far faster than the game's frames show keys one
    // after another, so that the keys lag behind the keyboard. Done is clicked the moment the
    // typing ends: the click comes after every key typed before it.
    struct Typed {
        const char* name;
        const char* delayMs;
    };
    const Typed typed[] = {{"helloplayerghoul", "60"}, {"zombieskeepcomin", "60"}, {"wellkeptgraveyrd", "60"},
                           {"typedwithoutwait", "1"}, {"lllleeeekkkkoooo", "1"}};
    for (const Typed& t : typed) {
        ClickAt(kOptionsX, kOptionsY, [](const Screen& s) { return s.Valid() && !MenuShown(s); });
        ASSERT_TRUE(WaitFor([](const Screen& s) { return s.Valid() && !MenuShown(s); }, kStepSeconds))
            << game_->Errors();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The field holds at most 16 letters: clear it with sixteen Backspaces at 60 ms a key (a
        // loaded machine's frames show them one tap in two frames, every one of them), then type
        // the name.
        std::vector<std::string> clear = {"key", "--delay", "60"};
        for (int i = 0; i < 16; ++i) clear.push_back("BackSpace");
        ASSERT_TRUE(Xdo(display_->Name(), clear));
        ASSERT_TRUE(Xdo(display_->Name(), {"type", "--delay", t.delayMs, t.name}));
        ClickAt(kDoneX, kDoneY, MenuShown);
        ASSERT_TRUE(WaitFor(MenuShown, kStepSeconds)) << game_->Errors();
        EXPECT_EQ(file.Name(), t.name) << "the name saved by the options screen's done button, typed at "
                                       << t.delayMs << " ms a key";
    }
    ASSERT_TRUE(display_->RequestClose(window_));
    EXPECT_EQ(game_->Wait(kStepSeconds), 0) << game_->Errors();
}

}  // namespace
}  // namespace wt
