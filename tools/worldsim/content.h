// worldsim's level content: a scenario that runs the level's own content (its placed objects and
// machines, hooks, init and ambience, as the level load runs them), names the landscape objects
// the content looks up, and watches landscape objects move, show and hide.
#pragma once
#include <sstream>
#include <string>
#include <vector>

struct Bod;
struct Scenario;
struct ScenarioEvent;

// A world object as the level made it: "typeT number N drawn|not drawn at X Y Z" (drawn: active
// with a model).
std::string SimWorldObjectLine(const Bod* bod);

// "content", "name WALL NAME...", "watch NAME...": true for these words.
bool SimIsContentCommand(const std::string& command);
bool SimReadContentCommand(const std::string& command, std::istringstream& words, Scenario* s);
// "levelms MS", "hide NAME...", "show NAME...", "use NAME...", "traps 0|1", "exit" (level 15's exit
// box reached).
bool SimIsContentEvent(const std::string& what);
bool SimReadContentEvent(ScenarioEvent* event, std::istringstream& words);

// The cube models of the "model" lines, before the population and the content load.
void SimWriteModels(const Scenario& s);
// After the level is entered: the names given, then (with content) the level's objects, hooks,
// init, timed events and ambience.
void SimStartContent(const Scenario& s);
void SimContentEvent(const ScenarioEvent& e, std::vector<std::string>* lines);
// The machines' calls a game-handlers frame reports: a part thrown out of a character's model.
bool SimReportsContentCall(const std::string& call);
// After a frame: "light R G B" when the frame's light was overridden; "machineK NAME state S
// param11 P at X Y Z" for each placed machine that changed; "object NAME X Y Z shown|hidden" for
// each watched landscape object that changed; "spawned ..." (SimWorldObjectLine) for each world
// object the level's machines made during the frame.
void SimContentFrame(std::vector<std::string>* lines);
