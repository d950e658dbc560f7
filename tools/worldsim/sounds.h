// worldsim's positional sounds: a headless sound device over placeholder sound files, the zones
// and ambient list a scenario gives, looping emitters and speech made by events, and what each
// frame did to them (which emitters play, how many buffers sound).
#pragma once
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct Bod;
struct Scenario;
struct ScenarioEvent;

// "sounds", "zone N SHAPE CX CZ IX IZ OX OZ", "ambient ID X Y Z VOLUME RADIUS MIN MAX LOOPING
// UNPOSITIONED [ZONE]": false when the words are none of them or do not read.
bool SimReadSoundCommand(const std::string& command, std::istringstream& words, Scenario* s, bool* known);
// "loop BOD|point|zone ...", "stop emitterK", "speak BOD PHRASE", "voice BOD N".
bool SimIsSoundEvent(const std::string& what);
bool SimReadSoundEvent(ScenarioEvent* event, std::istringstream& words);

// Opens the device with every sound of groups 1 and the level's, and every speech phrase, and
// arms the ambient list (when the scenario asks for sounds).
void SimStartSounds(const Scenario& s);
void SimSoundEvent(const ScenarioEvent& e, const std::map<std::string, Bod*>& bods, std::vector<std::string>* lines);
// After a frame: the emitters re-levelled at player 0's position and the ambient list updated,
// then "sound PLAYING... buffers N" when it changed.
void SimSoundFrame(std::vector<std::string>* lines);
void SimStopSounds();
