/* Preloaded into sshfs by bench/nas/run --fuse-threads N.
 *
 * sshfs 3.7.3 hands its FUSE loop an old-style configuration, and libfuse
 * (3.12 and later) turns it into one whose thread limit is the library's
 * default of 10. Each of those threads waits for its SFTP reply before it
 * takes the next request from the kernel, so at most about 10 requests are
 * in flight however many the programs on the mount have outstanding.
 * This raises the limit to REPLIVO_BENCH_FUSE_THREADS when the loop's
 * configuration is made, and says so on stderr (the share's log).
 *
 *   cc -shared -fPIC -O2 -o fuse_threads.so fuse_threads.c -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

struct fuse_loop_config;

struct fuse_loop_config *fuse_loop_cfg_create(void)
{
    struct fuse_loop_config *(*create)(void) =
        (struct fuse_loop_config *(*)(void))dlsym(RTLD_NEXT, "fuse_loop_cfg_create");
    void (*set_max)(struct fuse_loop_config *, unsigned int) =
        (void (*)(struct fuse_loop_config *, unsigned int))dlsym(
            RTLD_NEXT, "fuse_loop_cfg_set_max_threads");
    if (create == NULL)
        return NULL;
    struct fuse_loop_config *config = create();
    const char *wanted = getenv("REPLIVO_BENCH_FUSE_THREADS");
    long n = wanted ? strtol(wanted, NULL, 10) : 0;
    if (config != NULL && set_max != NULL && n > 0 && n <= 100000) {
        set_max(config, (unsigned int)n);
        fprintf(stderr, "fuse_threads.so: FUSE loop of at most %ld threads\n", n);
    }
    return config;
}
