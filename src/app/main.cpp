/*
 * Hands the command line to runApplication and returns its result as the exit code.
 */
#include "Application.h"

int main(int argc, char* argv[]) {
    return orv::runApplication(argc, argv);
}
