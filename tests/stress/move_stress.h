#pragma once
// kill_stress --moves (move_stress.cpp): renames and moves of a large Vantrel folder under kills.
// Exit status as kill_stress's: 0 nothing lost, 1 something lost, 2 not set up.
int moveStress(const char* self, int cycles, int seconds, unsigned seed, int files);
// kill_stress --mover FOLDER SEED PLACE...: the mover process moveStress starts.
int moverMain(int argc, char** argv);
