// worldsim's attack and death events: a stand-in's scripted result, a kill, a drop of everything
// carried (with the headings the objects were given), another machine's projectile launch, the
// player taking or giving back direct control, a shot of the current weapon, a limb torn off, an
// object launched into flight, and the explosions: one set off, their groups and heap blocks.
#pragma once
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct Bod;
struct ScenarioEvent;

// "result NAME VALUE", "kill BOD KIND", "dropall BOD REMOTE", "fire BOD TYPE", "control take|release",
// "shoot BOD PLAYSOUND", "detach BOD BONE", "launch OBJECT VX VY VZ", "explode KIND X Y Z",
// "explosions".
bool SimIsAttackEvent(const std::string& what);
bool SimReadAttackEvent(ScenarioEvent* event, std::istringstream& words);
// Runs one; what it did as lines.
void SimAttackEvent(const ScenarioEvent& e, const std::map<std::string, Bod*>& bods, std::vector<std::string>* lines);
