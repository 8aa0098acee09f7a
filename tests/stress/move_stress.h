#pragma once
// kill_stress --moves (move_stress.cpp): renames and moves of a large Vantrel folder under kills.
// Exit status as kill_stress's: 0 nothing lost, 1 something lost, 2 not set up.
int moveStress(int cycles, int seconds, unsigned seed, int files);
