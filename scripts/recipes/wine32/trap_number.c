// Preloaded into 32-bit Wine. qemu-i386 leaves the trap number of a signal context at -1, and Wine needs it
// to turn a fault into an exception. Freestanding, so that it builds without the i386 headers.

#define RTLD_NEXT ((void*)-1)
enum { SIGILL = 4, SIGTRAP = 5, SIGBUS = 7, SIGFPE = 8, SIGSEGV = 11 };
enum { SA_SIGINFO = 4, SI_KERNEL = 128, FPE_INTDIV = 1 };
// Indexes in ints. The code follows two ints of the info; in an i386 context, 5 ints of flags,
// link and stack and 12 registers come before the trap number: 5 + 12 = 17.
enum { kCodeInInfo = 2, kTrapInContext = 17 };
enum { kDivide = 0, kDebug = 1, kBreakpoint = 3, kOpcode = 6, kProtection = 13, kPage = 14, kFloat = 16 };

typedef void (*Handler)(int number, int* info, int* context);

// Has to match the C library's i386 layout, as callers pass their own: the mask takes 32 * 4 = 128
// bytes.
struct sigaction {
    Handler handler;
    unsigned mask[32];
    int flags;
    void* restorer;
};

void* dlsym(void* library, const char* name);
int unsetenv(const char* name);

static Handler handlers[SIGSEGV + 1];

__attribute__((constructor)) static void keepFromChildren(void) {
    unsetenv("LD_PRELOAD");
}

// SIGSEGV and SIGBUS share the default: code 128 gives 13, another code 14.
static int trapNumber(int number, int code) {
    switch (number) {
        case SIGILL: return kOpcode;
        case SIGTRAP: return code == SI_KERNEL ? kBreakpoint : kDebug;
        case SIGFPE: return code == FPE_INTDIV ? kDivide : kFloat;
        default: return code == SI_KERNEL ? kProtection : kPage;
    }
}

// A number other than -1 stays. The stored handler gets the same context, so it sees the number
// filled in here.
static void onFault(int number, int* info, int* context) {
    if (context[kTrapInContext] == -1) context[kTrapInContext] = trapNumber(number, info[kCodeInInfo]);
    handlers[number](number, info, context);
}

static int isFault(int number) {
    return number == SIGILL || number == SIGTRAP || number == SIGBUS || number == SIGFPE || number == SIGSEGV;
}

// Wraps only handlers that take info and context, for the five faults; isFault also keeps the
// index within handlers.
int sigaction(int number, const struct sigaction* action, struct sigaction* previous) {
    static int (*next)(int, const struct sigaction*, struct sigaction*);
    if (!next) next = dlsym(RTLD_NEXT, "sigaction");
    if (!action || !(action->flags & SA_SIGINFO) || !isFault(number)) return next(number, action, previous);

    struct sigaction wrapped = *action;
    // Stored first, since a fault can arrive as soon as onFault is installed.
    handlers[number] = action->handler;
    wrapped.handler = onFault;
    return next(number, &wrapped, previous);
}
