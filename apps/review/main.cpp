/*
 * Hands the arguments after the program name to runReviewTool with the standard streams.
 */
#include <iostream>

#include "ReviewTool.h"

int main(int argc, char** argv) {
    return zintra::review::runReviewTool({argv + 1, argv + argc}, std::cout, std::cerr);
}
