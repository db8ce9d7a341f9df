/* The C host of the README's licensing example (licence.c): it activates
   when nothing is stored and checks at each start after, asking its user
   on standard input to confirm where the comparison is unsure. Exits 0 to
   run, 10 to refuse, 1 on a failure (said on stderr). */
#include <stdio.h>
#include <string.h>

int Activate(void);
int CheckAtStart(int (*confirmAnotherWay)(void));

static int AskTheUser(void) {
    char answer[16] = "";
    fputs("Is this the activated machine? [y/n]\n", stdout);
    fflush(stdout);
    return fgets(answer, sizeof answer, stdin) != NULL && answer[0] == 'y';
}

int main(void) {
    FILE* stored = fopen("licence.fingerprint", "rb");
    int run;
    if (stored == NULL) {
        if (!Activate()) return 1;
        puts("activated");
        return 0;
    }
    fclose(stored);
    run = CheckAtStart(AskTheUser);
    if (run < 0) return 1;
    puts(run ? "this is the activated machine" : "not the activated machine");
    return run ? 0 : 10;
}
