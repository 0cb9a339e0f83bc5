/* A FUSE file system that passes every call through to the root file system, as libfuse's own
   example passthrough_fh does, but whose reads give at most 100 bytes a call, straight to the
   reader (direct I/O), and whose files named early* end after their first 48 bytes while their
   size stays whole: a volume that answers as some FUSE file systems do, short, and with an end
   that comes before the size it gives. The example is compiled from the copy that libfuse3-dev
   installs (see cmake/datutil.cmake); only the change is kept here.

   usage: passthrough_short_reads -f MOUNT_POINT; the root file system appears under it. */

#define main PassthroughMain

#include "passthrough_fh.c"

#undef main

enum { kMostEachRead = 100, kEarlyEnd = 48 };

static int EndsEarly(const char* path) {
  const char* name = strrchr(path, '/');
  return strncmp(name == NULL ? path : name + 1, "early", 5) == 0;
}

/* The example leaves reads without their file's path, by which an early end is chosen. */
static void* InitReadingWithPaths(struct fuse_conn_info* conn, struct fuse_config* cfg) {
  void* data = xmp_init(conn, cfg);
  cfg->nullpath_ok = 0;
  return data;
}

/* Without direct I/O the kernel's page cache would fill the pages itself, hiding both. */
static int OpenDirect(const char* path, struct fuse_file_info* fi) {
  const int result = xmp_open(path, fi);
  fi->direct_io = 1;
  return result;
}

static int ReadShort(const char* path, char* buf, size_t size, off_t offset,
                     struct fuse_file_info* fi) {
  if (size > kMostEachRead) size = kMostEachRead;
  if (EndsEarly(path)) {
    if (offset >= kEarlyEnd) return 0;
    if (offset + (off_t)size > kEarlyEnd) size = (size_t)(kEarlyEnd - offset);
  }
  return xmp_read(path, buf, size, offset, fi);
}

int main(int argc, char* argv[]) {
  struct fuse_operations operations = xmp_oper;
  operations.init = InitReadingWithPaths;
  operations.open = OpenDirect;
  operations.read = ReadShort;
  operations.read_buf = NULL;
  umask(0);
  return fuse_main(argc, argv, &operations, NULL);
}
