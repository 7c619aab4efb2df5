/* The program as it is started: a small static executable that blocks SIGTERM and
 * SIGINT before anything else, then becomes the program itself (same process). The
 * blocked signals stay pending across the exec; the program unblocks them once its
 * handlers are installed, so a signal even in the first millisecond ends it in order.
 * A dynamically linked program could not catch a signal that arrives while its
 * libraries are still being loaded. */
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#if defined(__x86_64__)
/* The entry point: the signals are blocked by the very first instructions, before the
 * C library starts up; then the C library's own entry runs as usual (the registers it
 * reads are as the kernel left them: %rdx 0, %rsp at argc). */
__asm__(".text\n"
        ".globl orvex_entry\n"
        "orvex_entry:\n"
        "    mov $14, %eax\n"             /* rt_sigprocmask */
        "    xor %edi, %edi\n"            /* SIG_BLOCK */
        "    lea orvex_held(%rip), %rsi\n"
        "    xor %edx, %edx\n"
        "    mov $8, %r10d\n"
        "    syscall\n"
        "    xor %edx, %edx\n"
        "    jmp _start\n"
        ".section .rodata\n"
        ".p2align 3\n"
        "orvex_held: .quad 0x4002\n"      /* SIGINT (2) and SIGTERM (15) */
        ".text\n");
#endif

int main(int argc, char** argv)
{
    (void)argc;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_BLOCK, &set, NULL);

    /* The program lies in "libexec" beside this file, under the same name. */
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 127;
    self[n] = '\0';
    char* slash = strrchr(self, '/');
    if (!slash) return 127;
    char program[PATH_MAX];
    *slash = '\0';
    if (snprintf(program, sizeof program, "%s/libexec/%s", self, slash + 1) >= (int)sizeof program) return 127;
    execv(program, argv);
    perror(program);
    return 127;
}
