/*
 * Passes the process arguments to program::RunProgram and returns its result as exit code.
 */
#include "program/driver.h"

int main(int ArgC, char** ArgV) { return program::RunProgram(ArgC, ArgV); }
