/* A file system whose reads never return: a mirror of SOURCE mounted at MOUNTPOINT, through
 * FUSE, that answers every lookup, listing and open as the files are, and serves the first
 * STALL_AFTER bytes of each file, then holds every read past them without an answer, as a
 * network share or a user-space file system does when its server stops answering. Such a read
 * cannot be interrupted, not even by SIGKILL, until the file system answers or goes away.
 *
 * Usage: stalling_fs SOURCE MOUNTPOINT STALL_AFTER
 * Runs in the foreground until unmounted (fusermount3 -u) or ended; a held read then fails
 * with "Transport endpoint is not connected". */
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* source;
static long long stallAfter;
static pthread_mutex_t holdLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t neverSignalled = PTHREAD_COND_INITIALIZER;

static void sourcePath(char* out, const char* path) {
  snprintf(out, PATH_MAX, "%s%s", source, path);
}

static int fsGetattr(const char* path, struct stat* info, struct fuse_file_info* file) {
  char real[PATH_MAX];
  sourcePath(real, path);
  return lstat(real, info) == 0 ? 0 : -errno;
}

static int fsReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                     struct fuse_file_info* file, enum fuse_readdir_flags flags) {
  char real[PATH_MAX];
  sourcePath(real, path);
  DIR* folder = opendir(real);
  if (!folder) return -errno;
  for (struct dirent* entry; (entry = readdir(folder));) fill(buffer, entry->d_name, NULL, 0, 0);
  closedir(folder);
  return 0;
}

static int fsOpen(const char* path, struct fuse_file_info* file) {
  char real[PATH_MAX];
  sourcePath(real, path);
  const int fd = open(real, O_RDONLY);
  if (fd < 0) return -errno;
  file->fh = (uint64_t)fd;
  file->direct_io = 1; /* no page cache: every read reaches this file system */
  return 0;
}

static int fsRead(const char* path, char* buffer, size_t size, off_t offset,
                  struct fuse_file_info* file) {
  if (offset + (off_t)size > stallAfter) {
    if (offset >= stallAfter) {
      pthread_mutex_lock(&holdLock);
      for (;;) pthread_cond_wait(&neverSignalled, &holdLock);
    }
    size = (size_t)(stallAfter - offset); /* what is left before the stall, then the stall */
  }
  const ssize_t got = pread((int)file->fh, buffer, size, offset);
  return got < 0 ? -errno : (int)got;
}

static int fsRelease(const char* path, struct fuse_file_info* file) {
  close((int)file->fh);
  return 0;
}

static const struct fuse_operations operations = {
    .getattr = fsGetattr,
    .readdir = fsReaddir,
    .open = fsOpen,
    .read = fsRead,
    .release = fsRelease,
};

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s SOURCE MOUNTPOINT STALL_AFTER\n", argv[0]);
    return 2;
  }
  source = argv[1];
  stallAfter = atoll(argv[3]);
  char* fuseArguments[] = {argv[0], argv[2], "-f", "-o", "ro", NULL};
  return fuse_main(5, fuseArguments, &operations, NULL);
}
