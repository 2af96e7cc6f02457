// The control panel's individual-file commands on a population, without the
// dialogs: save the best member, load into the last member, load into every
// member.
#pragma once

#include <string>

class CRobotPopulation;

// Writes member 0 (the best once a generation is ranked); false when there is
// no such member or the file can't be written.
bool SaveBestIndividual(const CRobotPopulation& population, const std::string& path);
// Reads the file into the last member; false when a gene is missing (the
// genes read before stay stored) or the file can't be read.
bool LoadIntoLastIndividual(CRobotPopulation& population, const std::string& path);
// Copies the last member's genes into every other member.
void CopyLastIntoAll(CRobotPopulation& population);
