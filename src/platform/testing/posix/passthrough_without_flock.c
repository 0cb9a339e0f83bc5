/* A FUSE file system that passes every call through to the root file system, as libfuse's own
   example passthrough_fh does, but whose flock fails with ENOLCK, as NFS does without its lock
   manager: the volume on which the dat tool's lock must fail closed. The example is compiled
   from the copy that libfuse3-dev installs (see cmake/datutil.cmake); only the change is kept
   here.

   usage: passthrough_without_flock -f MOUNT_POINT; the root file system appears under it. */

#define _GNU_SOURCE

#include <errno.h>
#include <sys/file.h>

static int RefuseLock(int fd, int operation) {
  (void)fd;
  (void)operation;
  errno = ENOLCK;
  return -1;
}

/* Only calls are renamed: struct flock and the operations table's member keep their names. */
#define flock(fd, operation) RefuseLock(fd, operation)

#include "passthrough_fh.c"
