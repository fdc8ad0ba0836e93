#include "program/driver.h"

int main(int ArgC, char** ArgV) { return RunProgram(ArgC, ArgV); }
