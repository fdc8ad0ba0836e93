#include "program/arguments.h"

#include "program/query.h"
#include "program/run_state.h"

// Stand-in until the command line is evaluated: every run takes the keyboard path.
bool EvaluateParameters() {
  QueryCharacter();
  Position = 1;
  return true;
}
