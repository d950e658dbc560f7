// netpeer's record of the HUD lines that appeared in a level, in order: fed the HUD message list
// once per frame.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/hud.h"

class HudLinesSeen {
public:
    // The draw orders the lines (oldest first, free lines last) and ages them, so a line moves up
    // as older ones go: where a line stands says nothing of when it came. A line appeared when its
    // text is listed and was not in the last frame; a text listed again while it shows only gets
    // its life back, the same line on screen. The lines that appeared in one frame are taken in
    // their order in the list, which is the order they came in.
    void Note(const HudMessageList& list) {
        std::vector<std::string> now;
        std::vector<bool> matched(last_.size(), false);
        for (int i = 0; i < HUD_MESSAGE_LINES; ++i) {
            if (list.life[i] < 0 || !list.text[i][0])
                continue;
            const std::string text = list.text[i];
            bool listed = false;
            for (size_t k = 0; k < last_.size() && !listed; ++k)
                if (!matched[k] && last_[k] == text)
                    matched[k] = listed = true;
            if (!listed)
                seen_.push_back(text);
            now.push_back(text);
        }
        last_ = std::move(now);
    }
    const std::vector<std::string>& Seen() const { return seen_; }

private:
    std::vector<std::string> seen_;
    std::vector<std::string> last_;  // the texts listed in the last frame
};
