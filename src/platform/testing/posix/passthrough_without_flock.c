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
#define main PassthroughMain

#include "passthrough_fh.c"

#undef main

/* A file removed while open goes at once, as on a local disk, instead of staying hidden until
   the kernel's late word that it was closed, which a listing could find. libfuse 3 takes this
   only from init. */
static void *InitRemovingAtOnce(struct fuse_conn_info *conn, struct fuse_config *cfg) {
  void *data = xmp_init(conn, cfg);
  cfg->hard_remove = 1;
  return data;
}

int main(int argc, char *argv[]) {
  struct fuse_operations operations = xmp_oper;
  operations.init = InitRemovingAtOnce;
  umask(0);
  return fuse_main(argc, argv, &operations, NULL);
}
