// The animation names of the kit's humanoid body, in the order the body holds them: the game's
// character actions play every one of them by name. Names 0..35 keep their numbers (the engine
// plays "walk" as animation 16 and "limp" as 34).
#pragma once

namespace dk {

constexpr const char* kHumanoidAnimations[] = {
    "stand", "idle look", "run", "run no weapon", "swipe", "two hand swipe", "stab", "thrust",
    "start shotgun shoot", "shotgun shoot", "die", "die2", "fall back die", "Die on spot", "collapse",
    "recoil back", "walk", "recoil forward", "chew hit front", "chew hit back", "crawl chew", "shock",
    "land ok", "land crouch", "land die", "use", "kick", "push", "throw", "step left", "step right",
    "step back", "rotate left", "rotate right", "limp", "get up",
    // 36 onwards.
    "zomwalk", "zomwalk2", "zomwalk3", "zomwalk4", "start eat", "eat", "stop eat", "swipe card", "grab",
    "stand chew", "wryth", "repeat shotgun shoot", "end shotgun shoot", "start uzi shoot", "repeat uzi shoot",
    "end uzi shoot", "start one hand shoot", "repeat one hand shoot", "end one hand shoot",
    "start default shoot", "repeat default shoot", "end default shoot", "crawl along"};
constexpr int kHumanoidAnimationCount = int(sizeof kHumanoidAnimations / sizeof kHumanoidAnimations[0]);

// The character body's long cycles: frames of "walk", of "run" (and "run no weapon") and of
// "crawl along" (what a crawler walks and runs with, slower than "walk").
constexpr int kCharacterWalkFrames = 30;
constexpr int kCharacterRunFrames = 16;
constexpr int kCharacterCrawlFrames = 30;
// The character body's blows, throws and shots (the animations of a character's blows, the one-hand
// gun's repeat and the projectile weapons' "shotgun shoot"): frames, and the swing of the arms or the right leg
// at the blow's middle (radians).
constexpr int kCharacterStrikeFrames = 16;
constexpr float kCharacterStrikeReach = 1.2f;
// The swings ("swipe", "two hand swipe") sweep across the body as they come up and down: the arms'
// swing plane turns about the upright from this much outwards (radians, before the blow) to this
// much inwards (at its end). The held weapon passes through the space straight in front of the
// body, so that a swing aimed by eye (up to half a tap of the turning keys off, about 10 degrees
// either way) meets a character that stands where a walk up to it stops.
constexpr float kCharacterSwingFrom = -0.2f;
constexpr float kCharacterSwingTo = 0.6f;
// The character body's push reactions ("recoil forward", "recoil back", "step left", "step right";
// the first two are also the reactions to blows and spikes): frames at 0.1 s each. A shoved
// character slides from 501 to 1999 ms while its reaction plays, and the reaction's end ends the
// shove before the shove's own 3000 ms: 24 frames play for 2.4 s (a blend of one frame, then 23).
constexpr int kCharacterReactionFrames = 24;
constexpr float kCharacterReactionSway = 0.8f;
// The character body's "grab" (a zombie's grab): the seconds a frame (the rate the grab plays
// at), frames, the frames the reach takes to come and to go, and how far the body lunges forward
// at full reach while both arms are held straight out in front, so that the hands close on
// someone standing just beyond arm's length (the nearest another character can stand is 90
// units away).
constexpr float kCharacterGrabFrameSeconds = 0.03f;
constexpr int kCharacterGrabFrames = 12;
constexpr int kCharacterGrabRiseFrames = 3;
constexpr float kCharacterGrabLunge = 45.0f;
// A crawler's grab, "crawl chew" (also its idle and its feeding): the grab's rate, frames and
// rise, its arms reaching out in front the same way, with a shorter lunge.
constexpr float kCharacterCrawlGrabLunge = 30.0f;

}  // namespace dk
