/* Preloaded into ardour7-export by scripts/daw/ardour-host.sh: when the exporter dies of a
   segmentation fault, a bus error or an abort, the stack of the thread that died goes to standard
   error before the process ends as it would have, with the same signal. The DAW checks read it
   to tell Ardour's own heap fault (its export objects being freed, no frame of the plug-in) from
   a crash that involves the plug-in, whatever the machine does with core dumps. */
#define _GNU_SOURCE
#include <execinfo.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void write_text (const char* text)
{
    ssize_t ignored = write (STDERR_FILENO, text, strlen (text));
    (void) ignored;
}

static void on_fatal_signal (int sig)
{
    /* Only async-signal-safe calls from here on: the heap may be what is broken. backtrace was
       called once at load time, so it does not need to load its unwinder now. */
    void* frames[64];
    const int count = backtrace (frames, 64);
    char line[64];
    snprintf (line, sizeof line, "crash-trace: signal %d; the stack of the thread:\n", sig);
    write_text (line);
    backtrace_symbols_fd (frames, count, STDERR_FILENO);
    write_text ("crash-trace: end\n");
    signal (sig, SIG_DFL);
    raise (sig);
}

__attribute__ ((constructor)) static void install_crash_trace (void)
{
    void* warm[2];
    backtrace (warm, 2);

    /* An alternate stack, so that a stack overflow can still be reported. */
    static char alternate[64 * 1024];
    stack_t stack;
    memset (&stack, 0, sizeof stack);
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack (&stack, NULL);

    struct sigaction action;
    memset (&action, 0, sizeof action);
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset (&action.sa_mask);
    const int signals[] = { SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE };
    for (unsigned i = 0; i < sizeof signals / sizeof signals[0]; ++i)
        sigaction (signals[i], &action, NULL);
}
