// worldsim's population and team orders: "populate" builds the level's AI from the scenario's
// waypoint file as a level start does; "at FRAME order BOD walk X Y Z | use OBJECT | attack BOD"
// gives a team order as the team commands do; "at FRAME spawn" asks for the next zombie respawn
// point; "at FRAME survivors" ends the level's AI and reads the survivors back.
#pragma once
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

struct Bod;
struct Scenario;
struct ScenarioEvent;

// Copies the waypoint file to the level's file name, makes the character pools, runs the level's
// AI set-up and names the characters it made (player<SLOT>, npc<INDEX>) in bods; prints what it made.
void SimPopulate(const Scenario& scenario, std::map<std::string, Bod*>* bods, std::ostream& out);

bool SimIsOrderEvent(const std::string& what);
// false when the words do not form the event.
bool SimReadOrderEvent(ScenarioEvent* event, std::istringstream& words);
void SimOrderEvent(const ScenarioEvent& e, const std::map<std::string, Bod*>& bods, std::vector<std::string>* lines);
