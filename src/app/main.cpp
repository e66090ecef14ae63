/*
 * Starts the program by passing argc and argv to ProgramEntry and returning its exit code.
 */
#include "reminder/Program.h"

int main(int argc, char** argv)
{
    return reminder::ProgramEntry(argc, argv);
}
