// The program's file reader: one process per open video file, answering on its standard input
// (a socket the program made). See media/reader/ReaderService.h for why it is a process.
#include <csignal>
#include <cstdio>

#include <sys/prctl.h>
#include <unistd.h>

#include "media/reader/ReaderService.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE (run by pictorel, its socket on standard input)\n",
                 argv[0]);
    return 2;
  }
  // Ends with the program, should the program end without closing its side.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() == 1) return 0;
  return ServeFileReads(argv[1], STDIN_FILENO);
}
