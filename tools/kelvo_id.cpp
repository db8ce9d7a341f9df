// kelvo-id: prints the identity of the machine it runs on.
#include <cstdio>

#include "tools/kelvo_id_command.h"

int main(int argc, char** argv) { return kelvo_id::RunKelvoId(argc, argv, stdout, stderr); }
