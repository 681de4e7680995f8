// The file reader's side: opens one file and answers the program's requests until the program
// closes its end. It runs in a process of its own, so that a read that never returns (a network
// or user-space file system that stops answering) holds only that process: the program gives up
// on it, and can still end, which it could not with one of its own threads stuck in the kernel.
#pragma once

// Serves the file `path` over the connected socket `socket`; returns the process's exit status.
int ServeFileReads(const char* path, int socket);
