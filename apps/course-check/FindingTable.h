#pragma once

#include <cstdio>
#include <vector>

#include "Finding.h"

// Prints findings as a table with a header row: kind, course, lesson, knowledge, item, medium
// URL and what is wrong, one finding a row, columns padded to line up ("-" for a part that
// does not apply). Nothing is printed for no findings.
void printFindingTable(const std::vector<Finding>& findings, FILE* out);
