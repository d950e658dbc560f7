// worldsim's AI: the scenario's waypoint file and the characters the real AI runs (their records
// in the AI list), and the "state BOD N" lines of their AI state changes.
#pragma once
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "scenario.h"

struct Bod;

// Loads the waypoint file and puts the scenario's AI characters into the AI list.
void SimStartAi(const Scenario& scenario, const std::map<std::string, Bod*>& bods, std::ostream& out);
// A record made after the start (by the population) whose state changes are printed too.
struct AICharacter;
void SimTrackAi(const AICharacter* ai);
// A hit as the combat code reports it: health down by damage (not below 0), AI_OnDamaged from the
// attacker's record (the victim's own without one), AI_OnHurt.
void SimHit(Bod* victim, Bod* attacker, float damage);
// "state BOD N" for every AI character whose state changed since the last call.
void SimAiLines(const std::map<std::string, Bod*>& bods, std::vector<std::string>* lines);
